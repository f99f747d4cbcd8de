#pragma once
// The tool's work between its entry point and its exit code: the command line read, the chosen
// command run, and every failure told in one line.
#include <string>
#include <vector>

namespace setup_pack {

// arguments[0] is the program's own name. Returns the process's exit code.
int RunTool(const std::vector<std::string>& arguments);

} // namespace setup_pack
