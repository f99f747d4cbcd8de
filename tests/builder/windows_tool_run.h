#pragma once
// The Windows build of setup-pack, a 64-bit program, as the tests run it: under Wine's 64-bit
// loader in the 64-bit prefix of its own that `WINEARCH=win64 scripts/wine-prefix.sh` makes.
#include "tests/builder/tool_run.h"

#include <string>
#include <vector>

// The command line that runs the Windows tool with these arguments, for RunCommand, RunIn and
// StopWhileWriting. The loader itself becomes the tool's process, so a signal sent to the process
// started is one sent to the tool. Throws when the prefix is missing or is not a 64-bit one.
std::vector<std::string> WindowsToolCommand(const std::vector<std::string>& arguments);

// RunCommand of WindowsToolCommand.
CommandResult RunWindowsTool(const std::vector<std::string>& arguments);
