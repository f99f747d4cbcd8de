// Started by program_directory_test from a directory of the test's choosing: writes the module
// path and the program directory that the launcher's start-up would record to the file named on
// its command line (UTF-16, so that any name survives).
#include <windows.h>

#include <cstdio>

#include "platform/program_directory.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2)
        return 2;
    char modulePath[MODULE_PATH_SIZE];
    QueryModulePath(modulePath);
    RecordProgramDirectory(modulePath);
    FILE* out = _wfopen(argv[1], L"w");
    if (out == nullptr)
        return 1;
    std::fprintf(out, "%s\n%s\n", modulePath, ProgramDirectory());
    std::fclose(out);
    return 0;
}
