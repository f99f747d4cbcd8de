/*
 * Answers the tool's questions about its system through the Windows API or through POSIX calls and
 * /proc, whichever the build selects. Failures are not thrown: a path that cannot be found comes
 * back empty and an unknown width as 0, so callers must handle both.
 */
#include "builder/cli/host.h"

#include <cstdio>
#include <iterator>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#include <io.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#endif

namespace setup_pack {

#ifdef _WIN32

std::filesystem::path OwnExecutablePath() {
    wchar_t buffer[32768];
    // A result equal to the buffer's size means the path was cut short, so it is treated like a
    // failure.
    DWORD length = GetModuleFileNameW(nullptr, buffer, DWORD(std::size(buffer)));
    if (length == 0 || length == std::size(buffer)) {
        return {};
    }
    return std::filesystem::path(std::wstring(buffer, length));
}

bool StandardErrorIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}

std::size_t StandardOutputColumns() {
    CONSOLE_SCREEN_BUFFER_INFO screen;
    if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &screen)) {
        return 0;
    }
    // Both edges of the window are inclusive: 0 to 79 makes 80 columns.
    return std::size_t(screen.srWindow.Right - screen.srWindow.Left + 1);
}

void ShareOneHeapAmongThreads() {}

std::vector<std::string> ArgumentsText(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        const int wide = int(wcslen(argv[i]));
        // The first call only measures and the second fills the text. The length is passed
        // explicitly, so no terminating zero is counted. An empty argument stays in the list as an
        // empty string, keeping the positions of the others.
        std::string text(std::size_t(WideCharToMultiByte(CP_UTF8, 0, argv[i], wide, nullptr, 0,
                                                         nullptr, nullptr)),
                         '\0');
        WideCharToMultiByte(CP_UTF8, 0, argv[i], wide, text.data(), int(text.size()), nullptr,
                            nullptr);
        arguments.push_back(std::move(text));
    }
    return arguments;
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

std::size_t StandardOutputColumns() {
    winsize size = {};
    // Fails when standard output is a file or a pipe.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) {
        return 0;
    }
    return size.ws_col;
}

void ShareOneHeapAmongThreads() {
#ifdef __GLIBC__
    mallopt(M_ARENA_MAX, 1);
#endif
}

#endif

} // namespace setup_pack
