#include "services/file_removal.h"

#include "platform/long_path.h"
#include "platform/win32.h"

static const DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

static int SetAttributes(HANDLE file, DWORD attributes) {
    // Times of 0 leave the file's times as they are.
    FILE_BASIC_INFO basic = {};
    basic.FileAttributes = attributes;
    return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) != 0;
}

// 0 once the file is marked, otherwise the system's reason.
static DWORD MarkForDeletion(HANDLE file) {
    FILE_DISPOSITION_INFO disposition = {TRUE};
    if (SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition))
        return 0;
    return GetLastError();
}

// A file that could be opened for deletion and is not read-only is denied deletion only while it
// is mapped as the program of a running process, which lets go when that process ends.
static i32 Refusal(DWORD reason, const BY_HANDLE_FILE_INFORMATION* info, int cleared) {
    int readOnly = !cleared && (info->dwFileAttributes & FILE_ATTRIBUTE_READONLY);
    return reason == ERROR_ACCESS_DENIED && !readOnly ? FILE_HELD : FILE_STAYS;
}

static i32 RemoveOpenFile(HANDLE file, u32 flags) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info))
        return FILE_STAYS;
    int cleared = (flags & REMOVE_FORCE) && SetAttributes(file, FILE_ATTRIBUTE_NORMAL);
    DWORD refusal = MarkForDeletion(file);
    // Attributes belong to the file, not to one of its names: one that remains keeps its own.
    if (cleared && (refusal != 0 || info.nNumberOfLinks > 1))
        SetAttributes(file, info.dwFileAttributes);
    return refusal == 0 ? FILE_REMOVED : Refusal(refusal, &info, cleared);
}

i32 RemoveFileAtLongPath(const wchar_t* longPath, u32 flags) {
    DWORD access = DELETE | FILE_READ_ATTRIBUTES;
    if (flags & REMOVE_FORCE)
        access |= FILE_WRITE_ATTRIBUTES;
    HANDLE file =
        CreateFileW(longPath, access, SHARE_ALL, 0, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, 0);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION ? FILE_HELD : FILE_STAYS;
    i32 outcome = RemoveOpenFile(file, flags);
    CloseHandle(file);
    return outcome;
}

i32 RemoveFile(const char* path, u32 flags) {
    wchar_t longPath[LONG_PATH_SIZE];
    if (path == 0 || !MakeLongPath(path, longPath, LONG_PATH_SIZE))
        return FILE_STAYS;
    return RemoveFileAtLongPath(longPath, flags);
}
