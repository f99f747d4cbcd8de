#include "tests/builder/windows_tool_run.h"

#include <filesystem>
#include <stdexcept>

namespace {

// Only a 64-bit prefix has the folder for its 32-bit system files; the registry that names the
// prefix's architecture is written by its server only later.
void CheckPrefix() {
    const std::filesystem::path prefix = WINDOWS_TOOL_PREFIX;
    if (!std::filesystem::is_directory(prefix / "drive_c/windows/syswow64")) {
        throw std::runtime_error("no 64-bit Wine prefix at " + prefix.string() +
                                 ": make it with WINEARCH=win64 bash scripts/wine-prefix.sh " +
                                 prefix.string());
    }
}

} // namespace

std::vector<std::string> WindowsToolCommand(const std::vector<std::string>& arguments) {
    CheckPrefix();
    // The plain wine command would start a 64-bit program through a helper process of its own,
    // which a signal to the process started would not reach.
    std::vector<std::string> command{"env", "WINEPREFIX=" WINDOWS_TOOL_PREFIX, "WINEDEBUG=-all",
                                     WINE64_LOADER, WINDOWS_SETUP_PACK};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

CommandResult RunWindowsTool(const std::vector<std::string>& arguments) {
    return RunCommand(WindowsToolCommand(arguments));
}
