#include "services/file_removal.h"

#include "platform/file_handle.h"
#include "platform/long_path.h"
#include "platform/wide_path.h"

// A file that could be opened for deletion and is not read-only is denied deletion only while it
// is mapped as the program of a running process, which lets go when that process ends.
static i32 Refusal(DWORD reason, const BY_HANDLE_FILE_INFORMATION* info, int cleared) {
    int readOnly = !cleared && (info->dwFileAttributes & FILE_ATTRIBUTE_READONLY);
    return reason == ERROR_ACCESS_DENIED && !readOnly ? FILE_HELD : FILE_STAYS;
}

i32 RemoveOpenFile(HANDLE file, const BY_HANDLE_FILE_INFORMATION* info, u32 flags) {
    int cleared = (flags & REMOVE_FORCE) && SetHeldAttributes(file, FILE_ATTRIBUTE_NORMAL);
    DWORD refusal = MarkHeldForDeletion(file);
    // Attributes belong to the file, not to one of its names: one that remains keeps its own.
    if (cleared && (refusal != 0 || info->nNumberOfLinks > 1)) {
        SetHeldAttributes(file, info->dwFileAttributes);
    }
    return refusal == 0 ? FILE_REMOVED : Refusal(refusal, info, cleared);
}

i32 RemoveFileAtLongPath(const wchar_t* longPath, u32 flags) {
    DWORD access = DELETE | FILE_READ_ATTRIBUTES;
    if (flags & REMOVE_FORCE) {
        access |= FILE_WRITE_ATTRIBUTES;
    }
    HANDLE file = CreateFileW(longPath, access, REMOVAL_SHARE_ALL, 0, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, 0);
    if (file == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_SHARING_VIOLATION ? FILE_HELD : FILE_STAYS;
    }
    BY_HANDLE_FILE_INFORMATION info;
    FileIdentity identity;
    i32 outcome =
        IdentifyOpenFile(file, &info, &identity) ? RemoveOpenFile(file, &info, flags) : FILE_STAYS;
    CloseHandle(file);
    return outcome;
}

i32 RemoveFile(const char* path, u32 flags) {
    wchar_t widePath[LONG_PATH_SIZE];
    wchar_t longPath[LONG_PATH_SIZE];
    if (path == 0 || !WidenPath(path, widePath, LONG_PATH_SIZE) ||
        !MakeLongPath(widePath, longPath, LONG_PATH_SIZE)) {
        return FILE_STAYS;
    }
    return RemoveFileAtLongPath(longPath, flags);
}
