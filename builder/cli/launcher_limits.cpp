/*
 * Stops work that a 32-bit build of the tool could not fit in memory, with a message that gives
 * the sizes; in a 64-bit build the checks let everything pass. A size equal to a limit is still
 * accepted.
 */
#include "builder/cli/launcher_limits.h"

#include "builder/cli/tool_error.h"

namespace setup_pack {

namespace {

// Rounds up, so that a size just over a whole number of MiB does not read as equal to it: 1048577
// bytes give "2 MiB".
std::string InMiB(std::uint64_t bytes) {
    return std::to_string((bytes + kMiB - 1) / kMiB) + " MiB";
}

std::string TooLargeText(const std::string& problem) {
    return "too large for the Windows tool: " + problem + "; the Linux tool (64-bit) handles it";
}

} // namespace

// The message continues what with "need", so it should be a plural phrase.
void CheckToolCanHold(std::uint64_t bytes, const std::string& what) {
    if (kToolIs32Bit && bytes > kLargestToolHolding) {
        throw TooLargeForTool(TooLargeText(what + " need " + InMiB(bytes) +
                                           " at once, and a 32-bit program can be sure of " +
                                           InMiB(kLargestToolHolding)));
    }
}

void CheckToolCanHold(const std::filesystem::path& path, std::uint64_t bytes,
                      const std::string& what) {
    // Turns the plain size error into one that names the file, keeping its text.
    try {
        CheckToolCanHold(bytes, what);
    } catch (const TooLargeForTool& error) {
        FailWithFile(path, error.what());
    }
}

void CheckToolCanCompress(const std::filesystem::path& path, std::uint64_t bytes) {
    if (kToolIs32Bit && bytes > kLargestToolCompression) {
        FailWithFile(path, TooLargeText("a named block of " + InMiB(bytes) +
                                        " to compress, where it compresses at most " +
                                        InMiB(kLargestToolCompression) + " (or stores one)"));
    }
}

} // namespace setup_pack
