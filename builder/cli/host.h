#pragma once
// The little the tool needs to know about the system it runs on; one body per platform.
#include <filesystem>

namespace setup_pack {

// The tool's own executable file; empty when the system cannot tell.
std::filesystem::path OwnExecutablePath();

// Whether the standard error stream is a terminal, where progress may be drawn.
bool StandardErrorIsTerminal();

} // namespace setup_pack
