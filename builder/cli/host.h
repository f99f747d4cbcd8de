#pragma once
// The little the tool needs to know about the system it runs on; one body per platform.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace setup_pack {

// The tool's own executable file; empty when the system cannot tell.
std::filesystem::path OwnExecutablePath();

// Whether the standard error stream is a terminal, where progress may be drawn.
bool StandardErrorIsTerminal();

// The width of the terminal that standard output shows on; 0 when it is not a terminal.
std::size_t StandardOutputColumns();

#ifdef _WIN32
// The program's UTF-16 arguments as UTF-8 text, the form the tool works in.
std::vector<std::string> ArgumentsText(int argc, wchar_t** argv);
#endif

} // namespace setup_pack
