#pragma once
// What the command line parser cannot say well, settled before it runs: `help [COMMAND]`, a
// missing command, and a command or option name that does not exist, named with the closest real
// one.
#include <CLI/CLI.hpp>
#include <optional>
#include <string>
#include <vector>

namespace setup_pack {

// The exit code when the arguments (without the program name) were answered here; nothing when
// the parser is to take them.
std::optional<int> AnswerHelpOrUnknownNames(const CLI::App& app,
                                            const std::vector<std::string>& arguments);

} // namespace setup_pack
