#include "platform/short_path.h"

#include "platform/text_buffer.h"
#include "platform/wide_path.h"

// A test build of the launcher sets this to 1 to take the road of a machine on which no path has
// an 8-bit form (short names off, characters the code page lacks): it refuses every spelling, and
// every other step is the product's own.
#ifndef LAUNCHER_NO_ANSI_FORM
#define LAUNCHER_NO_ANSI_FORM 0
#endif

static int IsSameWideText(const WCHAR* a, const WCHAR* b) {
    u32 i = 0;
    for (; a[i] != 0 && a[i] == b[i]; i++) {
    }
    return a[i] == b[i];
}

// Best fit does not report itself, so only the way back shows whether the spelling is exact.
int ExactAnsiText(const WCHAR* wide, char* text, u32 capacity) {
    WCHAR back[WIDE_PATH_SIZE];
    int written = WideCharToMultiByte(CP_ACP, 0, wide, -1, text, (int)capacity, 0, 0);
    if (!LAUNCHER_NO_ANSI_FORM && written != 0 &&
        MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, back, WIDE_PATH_SIZE) != 0 &&
        IsSameWideText(wide, back)) {
        return 1;
    }
    text[0] = 0;
    return 0;
}

int ShortAnsiPath(const WCHAR* widePath, char* path, u32 capacity) {
    WCHAR shortPath[WIDE_PATH_SIZE];
    path[0] = 0;
    DWORD length = GetShortPathNameW(widePath, shortPath, WIDE_PATH_SIZE);
    if (length == 0 || length >= WIDE_PATH_SIZE) {
        return 0;
    }
    return ExactAnsiText(shortPath, path, capacity);
}

int PreferredSpelling(const WCHAR* widePath, WCHAR* spelled, u32 capacity) {
    char spelling[WIDE_PATH_SIZE];
    u32 bytes = capacity < WIDE_PATH_SIZE ? capacity : WIDE_PATH_SIZE;
    if ((ExactAnsiText(widePath, spelling, bytes) || ShortAnsiPath(widePath, spelling, bytes)) &&
        WidenPath(spelling, spelled, capacity)) {
        return 1;
    }
    if (BufferTextCopy(spelled, capacity, widePath)) {
        return 1;
    }
    spelled[0] = 0;
    return 0;
}
