// Started by program_directory_test from a directory of the test's choosing: writes the module
// path and the program directory that the launcher's start-up would record to the file named on
// its command line (UTF-16, so that any name survives).
#include "platform/program_directory.h"

#include <windows.h>
#include <cstdio>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        return 2;
    }
    wchar_t modulePath[MODULE_PATH_SIZE];
    QueryModulePath(modulePath);
    RecordProgramDirectory(modulePath);
    FILE* out = _wfopen(argv[1], L"w");
    if (out == nullptr) {
        return 1;
    }
    // In the ANSI code page, as the 8-bit calls that the test checks them with take them.
    char spelled[2][2 * MODULE_PATH_SIZE];
    const wchar_t* paths[2] = {modulePath, ProgramDirectory()};
    for (int i = 0; i < 2; i++) {
        WideCharToMultiByte(CP_ACP, 0, paths[i], -1, spelled[i], sizeof spelled[i], nullptr,
                            nullptr);
    }
    std::fprintf(out, "%s\n%s\n", spelled[0], spelled[1]);
    std::fclose(out);
    return 0;
}
