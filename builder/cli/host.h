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

// Before any thread starts: every thread allocates from the one heap. Where the C library gives
// each thread a heap of its own, each reserves 64 MB of address space that it may never use, so on
// a machine of many cores a build that fits its memory could fail under an address-space limit
// (`ulimit -v`).
void ShareOneHeapAmongThreads();

#ifdef _WIN32
// The program's UTF-16 arguments as UTF-8 text, the form the tool works in.
std::vector<std::string> ArgumentsText(int argc, wchar_t** argv);
#endif

} // namespace setup_pack
