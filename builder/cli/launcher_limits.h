#pragma once
// What the launcher can hold in its address space, as measured with the large-address-aware
// launcher under Wine: an image of 1920 MiB (2048 did not start), an unpack buffer of 1792 MiB
// (1920 could not be had), and both together within 3 GiB. build refuses a payload beyond these
// and verify reports a block beyond them, so that neither calls sound what the launcher cannot run.
#include <cstdint>

namespace setup_pack {

inline constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;
inline constexpr std::uint64_t kLargestImage = 1920 * kMiB;
inline constexpr std::uint64_t kLargestUnpacked = 1792 * kMiB;
inline constexpr std::uint64_t kLauncherAddressSpace = 3072 * kMiB;

} // namespace setup_pack
