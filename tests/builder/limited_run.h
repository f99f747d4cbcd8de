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

inline CommandResult RunUnsanitized(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{SETUP_PACK_UNSANITIZED};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return RunCommand(command);
}

inline CommandResult RunLimited(std::uint64_t limit, const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"prlimit", "--as=" + std::to_string(limit), "--",
                                     SETUP_PACK_UNSANITIZED};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // One malloc arena: each further one reserves 64 MB of address space.
    return RunCommand(command, {"MALLOC_ARENA_MAX=1"});
}
