#include "platform/program_directory.h"

#include "platform/text.h"

static char g_programDirectory[MODULE_PATH_SIZE];

void RecordProgramDirectory(const char* modulePath) {
    u32 keep = 0;
    for (u32 i = 0; modulePath[i] != 0 && i + 1 < MODULE_PATH_SIZE; i++) {
        if (modulePath[i] == '\\')
            keep = i + 1;
    }
    for (u32 i = 0; i < keep; i++)
        g_programDirectory[i] = modulePath[i];
    g_programDirectory[keep] = 0;
}

const char* ProgramDirectory() {
    return g_programDirectory;
}
