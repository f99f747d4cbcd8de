#include "services/size_probe.h"

#include "platform/program_directory.h"
#include "platform/text_buffer.h"
#include "platform/win32.h"

// The probe's own copy of the path: at most 1023 characters and the terminating zero.
#define PROBE_PATH_SIZE 1024

// Drive type codes up to this one (unknown, no root directory) mean no usable drive.
#define LAST_UNUSABLE_DRIVE_TYPE DRIVE_NO_ROOT_DIR

// "X:" or "X:?" by length and colon alone; what stands around the colon is not examined.
static int IsDriveDesignation(const wchar_t* path, u32 length) {
    return (length == 2 || length == 3) && path[1] == ':';
}

// A two-character designation becomes the root of its drive; three characters are asked as given.
static i32 ProbeDrive(wchar_t path[PROBE_PATH_SIZE], u32 length) {
    if (length == 2) {
        BufferTextAppend(path, PROBE_PATH_SIZE, L"\\");
    }
    return GetDriveTypeW(path) > LAST_UNUSABLE_DRIVE_TYPE ? PROBE_DIRECTORY : PROBE_NOTHING;
}

// The path is searched as a pattern: the first entry it yields decides.
static i32 ProbeFirstMatch(const wchar_t* pattern) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) {
        return PROBE_NOTHING;
    }
    i32 result = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PROBE_DIRECTORY
                                                                     : (i32)found.nFileSizeLow;
    FindClose(search);
    return result;
}

i32 ProbeFileSize(const wchar_t* path) {
    if (path == 0 || path[0] == 0) {
        return PROBE_NOTHING;
    }
    SetCurrentDirectoryW(ProgramDirectory());
    wchar_t copy[PROBE_PATH_SIZE];
    // A cut path could name another file, whose size would then pass for this one's.
    if (!BufferTextCopy(copy, PROBE_PATH_SIZE, path)) {
        return PROBE_NOTHING;
    }
    u32 length = BufferTextLength(copy);
    if (IsDriveDesignation(copy, length)) {
        return ProbeDrive(copy, length);
    }
    if (copy[length - 1] == '\\') {
        copy[length - 1] = 0;
    }
    return ProbeFirstMatch(copy);
}
