#include "builder/cli/host.h"

#include <cstdio>
#include <iterator>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace setup_pack {

#ifdef _WIN32

std::filesystem::path OwnExecutablePath() {
    wchar_t buffer[32768];
    DWORD length = GetModuleFileNameW(nullptr, buffer, DWORD(std::size(buffer)));
    if (length == 0 || length == std::size(buffer))
        return {};
    return std::filesystem::path(std::wstring(buffer, length));
}

bool StandardErrorIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}

#else

std::filesystem::path OwnExecutablePath() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
}

bool StandardErrorIsTerminal() {
    return isatty(fileno(stderr)) != 0;
}

#endif

} // namespace setup_pack
