#pragma once
// Messages to the user go to standard error, each on a line of its own with the tool's name in
// front, so that they stand apart from a command's output on standard output.
#include <cstddef>
#include <string>
#include <string_view>

namespace setup_pack {

inline constexpr std::string_view kToolName = "setup-pack";

void PrintError(std::string_view message);
void PrintWarning(std::string_view message);

// "1 fault", "2 faults": the count with the noun in the form it takes.
std::string Counted(std::size_t count, std::string_view singular, std::string_view plural);

} // namespace setup_pack
