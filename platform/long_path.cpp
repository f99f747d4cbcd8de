#include "platform/long_path.h"

#include "platform/text_buffer.h"
#include "platform/win32.h"

#define FULL_PATH_SIZE (LONG_PATH_SIZE - LONG_PATH_MARK_ROOM)

static const wchar_t DRIVE_MARK[] = L"\\\\?\\";
static const wchar_t NETWORK_MARK[] = L"\\\\?\\UNC\\";
static const wchar_t NETWORK_START[] = L"\\\\";

int MakeLongPath(const wchar_t* path, wchar_t* out, u32 capacity) {
    wchar_t full[FULL_PATH_SIZE];
    // The path rules apply here once, to the caller's own path, and never again to what the long
    // form is extended with.
    DWORD length = GetFullPathNameW(path, FULL_PATH_SIZE, full, 0);
    if (length == 0 || length >= FULL_PATH_SIZE) {
        return 0;
    }
    if (BufferTextStartsWith(full, NETWORK_START)) {
        return BufferTextCopy(out, capacity, NETWORK_MARK) &&
               BufferTextAppend(out, capacity, full + 2);
    }
    return BufferTextCopy(out, capacity, DRIVE_MARK) && BufferTextAppend(out, capacity, full);
}

u32 LongPathMarkLength(const wchar_t* longPath) {
    return BufferTextStartsWith(longPath, NETWORK_MARK) ? BufferTextLength(NETWORK_MARK)
                                                        : BufferTextLength(DRIVE_MARK);
}
