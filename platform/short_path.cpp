#include "platform/short_path.h"

int ShortAnsiPath(const WCHAR* widePath, char* path, u32 capacity) {
    WCHAR shortPath[WIDE_PATH_SIZE];
    BOOL replaced = FALSE;
    path[0] = 0;
    DWORD length = GetShortPathNameW(widePath, shortPath, WIDE_PATH_SIZE);
    if (length == 0 || length >= WIDE_PATH_SIZE)
        return 0;
    // A best-fit stand-in would name some other file; a default character names none.
    int written = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, shortPath, -1, path,
                                      (int)capacity, 0, &replaced);
    if (written == 0 || replaced) {
        path[0] = 0;
        return 0;
    }
    return 1;
}
