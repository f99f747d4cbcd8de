#pragma once
// Every size limit of setup-pack, in one place: what the launcher can run, which build refuses to
// exceed and verify reports, and what the tool itself can hold where it is a 32-bit program.
//
// The launcher, as measured with the large-address-aware launcher under Wine: an image of 1920 MiB
// (2048 did not start), an unpack buffer of 1792 MiB (1920 could not be had), and both together
// within 3 GiB.
//
// The Windows tool is an i686 program, also large-address-aware, so it has the launcher's address
// space but not in one piece: under Wine its largest free blocks were 1880, 1008 and 592 MiB, a
// setup of 1850 MiB verified and one of 1900 MiB did not. What it holds at once is kept within
// kLargestToolHolding, which one free block takes whichever blocks the allocator picks; what needs
// more is refused as too large for it, not run out of memory (the 64-bit tools have no such limit).
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace setup_pack {

inline constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;
inline constexpr std::uint64_t kLargestImage = 1920 * kMiB;
inline constexpr std::uint64_t kLargestUnpacked = 1792 * kMiB;
inline constexpr std::uint64_t kLauncherAddressSpace = 3072 * kMiB;

inline constexpr bool kToolIs32Bit = sizeof(void*) == 4;
inline constexpr std::uint64_t kLargestToolHolding = 1792 * kMiB;
// The encoder holds several times its input (README: "Memory grows in step with the input"): under
// Wine the Windows tool compressed 128 MiB of programs at levels 6, 9 and 10 with a peak of 1.3,
// 1.8 and 1.3 GB, and ran out at 256 MiB.
inline constexpr std::uint64_t kLargestToolCompression = 128 * kMiB;

// What a command cannot do in the tool's own address space; the caller names the file.
class TooLargeForTool : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Throws TooLargeForTool when the tool cannot hold `bytes` at once for `what` ("the setup read
// whole", ...); never on a 64-bit tool.
void CheckToolCanHold(std::uint64_t bytes, const std::string& what);

// The same, throwing ToolError that names path.
void CheckToolCanHold(const std::filesystem::path& path, std::uint64_t bytes,
                      const std::string& what);

// Throws ToolError naming path when the tool cannot compress a named block of `bytes`.
void CheckToolCanCompress(const std::filesystem::path& path, std::uint64_t bytes);

} // namespace setup_pack
