#include "services/size_probe.h"

#include "platform/program_directory.h"
#include "platform/text.h"
#include "platform/win32.h"

// The probe's own copy of the path: at most 1023 characters and the terminating zero.
#define PROBE_PATH_SIZE 1024

// Drive type codes up to this one (unknown, no root directory) mean no usable drive.
#define LAST_UNUSABLE_DRIVE_TYPE DRIVE_NO_ROOT_DIR

// "X:" or "X:?" by length and colon alone; what stands around the colon is not examined.
static int IsDriveDesignation(const char* path, u32 length) {
    return (length == 2 || length == 3) && path[1] == ':';
}

// A two-character designation becomes the root of its drive; three characters are asked as given.
static i32 ProbeDrive(char path[PROBE_PATH_SIZE], u32 length) {
    if (length == 2)
        TextAppend(path, PROBE_PATH_SIZE, "\\");
    return GetDriveTypeA(path) > LAST_UNUSABLE_DRIVE_TYPE ? PROBE_DIRECTORY : PROBE_NOTHING;
}

// The path is searched as a pattern: the first entry it yields decides.
static i32 ProbeFirstMatch(const char* pattern) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return PROBE_NOTHING;
    i32 result = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PROBE_DIRECTORY
                                                                     : (i32)found.nFileSizeLow;
    FindClose(search);
    return result;
}

i32 ProbeFileSize(const char* path) {
    if (path == 0 || path[0] == 0)
        return PROBE_NOTHING;
    SetCurrentDirectoryA(ProgramDirectory());
    char copy[PROBE_PATH_SIZE];
    // A cut path could name another file, whose size would then pass for this one's.
    if (!TextCopy(copy, PROBE_PATH_SIZE, path))
        return PROBE_NOTHING;
    u32 length = TextLength(copy);
    if (IsDriveDesignation(copy, length))
        return ProbeDrive(copy, length);
    if (copy[length - 1] == '\\')
        copy[length - 1] = 0;
    return ProbeFirstMatch(copy);
}
