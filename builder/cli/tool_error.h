#pragma once
// The one exception the commands throw: it ends the command with kExitInputOutput, and its message
// names the file and what is wrong with it.
#include <filesystem>
#include <stdexcept>
#include <string>

namespace setup_pack {

class ToolError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// "PATH: problem", the form of every message about a file.
[[noreturn]] void FailWithFile(const std::filesystem::path& path, const std::string& problem);

} // namespace setup_pack
