#pragma once
// The setup-pack built without sanitizers: for inputs of hundreds of MiB, which take it seconds
// and the sanitized one minutes, and under an address-space limit (prlimit --as), which the
// sanitizers' shadow memory would exceed.
#include "tests/builder/payload_files.h"
#include "tests/builder/tool_run.h"

#include <cstdint>
#include <string>
#include <vector>

// What the tool itself maps before it reads anything (code, libraries, stacks), with room to
// spare.
constexpr std::uint64_t kToolBaseline = 64 * kMiB;

// The unsanitized tool with the arguments, after the words of a command that starts it, if any.
inline std::vector<std::string> UnsanitizedCommand(std::vector<std::string> launcher,
                                                   const std::vector<std::string>& arguments) {
    launcher.push_back(SETUP_PACK_UNSANITIZED);
    launcher.insert(launcher.end(), arguments.begin(), arguments.end());
    return launcher;
}

inline CommandResult RunUnsanitized(const std::vector<std::string>& arguments) {
    return RunCommand(UnsanitizedCommand({}, arguments));
}

inline CommandResult RunLimited(std::uint64_t limit, const std::vector<std::string>& arguments) {
    return RunCommand(
        UnsanitizedCommand({"prlimit", "--as=" + std::to_string(limit), "--"}, arguments));
}
