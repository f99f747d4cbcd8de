/*
 * Converts strictly, so bytes invalid in the code page fail instead of being replaced.
 */
#include "platform/wide_path.h"

#include "platform/win32.h"

int WidenPath(const char* path, wchar_t* out, u32 capacity) {
    return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, out, (int)capacity) != 0;
}
