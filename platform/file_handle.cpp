#include "platform/file_handle.h"

// The deletion that takes the name at once (Windows 10 1607 and later). The headers declare it
// only for builds that require that system; this launcher runs on older ones too and asks.
static const FILE_INFO_BY_HANDLE_CLASS IMMEDIATE_DISPOSITION_CLASS = (FILE_INFO_BY_HANDLE_CLASS)21;
#define DISPOSITION_DELETE 0x1
#define DISPOSITION_POSIX_SEMANTICS 0x2
struct ImmediateDisposition {
    DWORD flags;
};

HANDLE OpenWithoutFollowing(const wchar_t* longPath, DWORD access, DWORD share) {
    return CreateFileW(longPath, access, share, 0, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, 0);
}

int IdentifyOpenFile(HANDLE file, BY_HANDLE_FILE_INFORMATION* info, FileIdentity* identity) {
    if (!GetFileInformationByHandle(file, info)) {
        return 0;
    }
    identity->volume = info->dwVolumeSerialNumber;
    identity->indexHigh = info->nFileIndexHigh;
    identity->indexLow = info->nFileIndexLow;
    return 1;
}

int IsSameFile(const FileIdentity* a, const FileIdentity* b) {
    return a->volume == b->volume && a->indexHigh == b->indexHigh && a->indexLow == b->indexLow;
}

int HeldPath(HANDLE directory, wchar_t* path, u32 capacity) {
    DWORD length = GetFinalPathNameByHandleW(directory, path, capacity, VOLUME_NAME_DOS);
    return length != 0 && length < capacity;
}

int SetHeldAttributes(HANDLE file, DWORD attributes) {
    // Times of 0 leave the object's times as they are.
    FILE_BASIC_INFO basic = {};
    basic.FileAttributes = attributes;
    return SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) != 0;
}

// A name that stayed "delete pending" would look, to a later open, exactly like a file that is
// refused, and would keep its directory from going; so the name is taken at once where the system
// allows it (recent systems on NTFS), and marked the older way where it refuses.
DWORD MarkHeldForDeletion(HANDLE file) {
    ImmediateDisposition immediate = {DISPOSITION_DELETE | DISPOSITION_POSIX_SEMANTICS};
    if (SetFileInformationByHandle(file, IMMEDIATE_DISPOSITION_CLASS, &immediate,
                                   sizeof immediate)) {
        return 0;
    }
    FILE_DISPOSITION_INFO disposition = {TRUE};
    if (SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition)) {
        return 0;
    }
    return GetLastError();
}
