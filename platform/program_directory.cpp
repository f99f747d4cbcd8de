/*
 * Finds the executable's path and keeps its directory in one static buffer, which reads as empty
 * until RecordProgramDirectory fills it.
 */
#include "platform/program_directory.h"

#include "platform/short_path.h"
#include "platform/win32.h"

static wchar_t g_programDirectory[MODULE_PATH_SIZE];

void QueryModulePath(wchar_t modulePath[MODULE_PATH_SIZE]) {
    WCHAR widePath[WIDE_PATH_SIZE];
    DWORD length = GetModuleFileNameW(0, widePath, WIDE_PATH_SIZE);
    // A length equal to the buffer size means the path was cut.
    if (length == 0 || length >= WIDE_PATH_SIZE ||
        !PreferredSpelling(widePath, modulePath, MODULE_PATH_SIZE)) {
        modulePath[0] = 0;
    }
}

void RecordProgramDirectory(const wchar_t* modulePath) {
    u32 keep = 0;
    // Stopping after 499 characters leaves room for the zero; "C:\a\b.exe" gives keep 5.
    for (u32 i = 0; modulePath[i] != 0 && i + 1 < MODULE_PATH_SIZE; i++) {
        if (modulePath[i] == '\\') {
            keep = i + 1;
        }
    }
    for (u32 i = 0; i < keep; i++) {
        g_programDirectory[i] = modulePath[i];
    }
    g_programDirectory[keep] = 0;
}

const wchar_t* ProgramDirectory() {
    return g_programDirectory;
}
