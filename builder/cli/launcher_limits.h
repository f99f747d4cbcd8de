#pragma once
// Every size limit of setup-pack, in one place: what the launcher can run, which build refuses to
// exceed and verify reports, in both tools alike (each is a 64-bit program and holds whatever the
// launcher can run).
//
// The launcher, as measured with the large-address-aware launcher under Wine: an image of 1920 MiB
// (2048 did not start), an unpack buffer of 1792 MiB (1920 could not be had), and both together
// within 3 GiB.
#include <cstdint>

namespace setup_pack {

inline constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;
inline constexpr std::uint64_t kLargestImage = 1920 * kMiB;
inline constexpr std::uint64_t kLargestUnpacked = 1792 * kMiB;
inline constexpr std::uint64_t kLauncherAddressSpace = 3072 * kMiB;

} // namespace setup_pack
