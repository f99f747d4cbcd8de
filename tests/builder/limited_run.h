#pragma once
// The setup-pack built without sanitizers, run under an address-space limit (prlimit --as).
#include "tests/builder/tool_run.h"

#include <cstdint>
#include <string>
#include <vector>

inline CommandResult RunLimited(std::uint64_t limit, const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"prlimit", "--as=" + std::to_string(limit), "--",
                                     SETUP_PACK_UNSANITIZED};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // One malloc arena: each further one reserves 64 MB of address space.
    return RunCommand(command, {"MALLOC_ARENA_MAX=1"});
}
