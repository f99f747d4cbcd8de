#include "setup/work_directory.h"

#include "platform/file_handle.h"
#include "platform/private_security.h"
#include "platform/short_path.h"
#include "platform/text.h"
#include "platform/text_buffer.h"
#include "platform/win32.h"

// Room for the temporary path in the form the run takes (the 8-bit calls and the shell take no
// longer one) and the backslash appended to it.
#define TEMP_PATH_QUERY_LENGTH 260
#define TEMP_PATH_SIZE (TEMP_PATH_QUERY_LENGTH + 2)
static const wchar_t WORK_PREFIX[] = L"~ST";
// A name that turns out to be taken between the delete and the create is given up for a new one,
// a bounded number of times, so that a hostile neighbour cannot keep the launcher looping.
#define WORK_DIRECTORY_TRIES 10
// The longest name the unique-name call makes with the prefix: "~ST", four hex digits, ".tmp".
#define UNIQUE_NAME_LENGTH 11
// The tightest limit on a path inside the work directory: that of the shell, of a started
// program's current directory and of the 8-bit file calls, which take no path of MAX_PATH
// characters or more.
#define WORK_PATH_LIMIT (MAX_PATH - 1)

// What the new directory is, taken through a handle on the name just made, as itself: a link
// swapped in under the name at once is refused, not followed.
static int IdentifyNewDirectory(const wchar_t* name, FileIdentity* identity) {
    HANDLE directory = OpenWithoutFollowing(name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ);
    if (directory == INVALID_HANDLE_VALUE) {
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION info;
    int identified = IdentifyOpenFile(directory, &info, identity) &&
                     !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    CloseHandle(directory);
    return identified;
}

int ReplaceFileWithDirectory(const wchar_t* name, FileIdentity* identity) {
    SECURITY_ATTRIBUTES security;
    DeleteFileW(name);
    // Creating fails when anything, a planted directory or junction included, already stands under
    // the name; only a directory made here is ever used.
    int made = MakePrivateSecurity(&security) ? CreateDirectoryW(name, &security) != 0
                                              : CreateDirectoryW(name, 0) != 0;
    return made && (identity == 0 || IdentifyNewDirectory(name, identity));
}

// The longest temporary path, with its backslash, whose work directory leaves room for every file
// of the run: in bytes for an 8-bit spelling, in characters for the wide form.
#define USABLE_TEMP_PATH_LENGTH (WORK_PATH_LIMIT - UNIQUE_NAME_LENGTH - 1 - WORK_FILE_NAME_LIMIT)
static_assert(USABLE_TEMP_PATH_LENGTH < TEMP_PATH_SIZE, "a usable temporary path fits its buffer");

// The temporary directory with its trailing backslash, in the form CreateWorkDirectory states. 0
// when no form is usable.
static int QueryTempPath(wchar_t tempPath[TEMP_PATH_SIZE]) {
    wchar_t widePath[WIDE_PATH_SIZE];
    DWORD length = GetTempPathW(WIDE_PATH_SIZE, widePath);
    if (length == 0 || length >= WIDE_PATH_SIZE) {
        return 0;
    }
    // The system's temporary path ends in a backslash already; one that does not gets it first,
    // so that the spelling is judged with it.
    if (!BufferTextEndWithBackslash(widePath, WIDE_PATH_SIZE)) {
        return 0;
    }
    return PreferredSpelling(widePath, tempPath, USABLE_TEMP_PATH_LENGTH + 1) &&
           BufferTextEndWithBackslash(tempPath, USABLE_TEMP_PATH_LENGTH + 1);
}

void CreateWorkDirectory(wchar_t workDirectory[WORK_DIRECTORY_SIZE], FileIdentity* identity) {
    wchar_t tempPath[TEMP_PATH_SIZE];
    workDirectory[0] = 0;
    if (!QueryTempPath(tempPath)) {
        return;
    }
    for (int attempt = 0; attempt < WORK_DIRECTORY_TRIES; attempt++) {
        if (GetTempFileNameW(tempPath, WORK_PREFIX, 0, workDirectory) == 0) {
            break;
        }
        if (ReplaceFileWithDirectory(workDirectory, identity)) {
            BufferTextEndWithBackslash(workDirectory, WORK_DIRECTORY_SIZE);
            return;
        }
    }
    workDirectory[0] = 0;
}

int WorkFilePath(wchar_t path[WORK_FILE_PATH_SIZE], const wchar_t* workDirectory,
                 const char* name) {
    if (!BufferTextCopy(path, WORK_FILE_PATH_SIZE, workDirectory)) {
        return 0;
    }
    u32 at = BufferTextLength(path);
    if (at + TextLength(name) >= WORK_FILE_PATH_SIZE) {
        return 0;
    }
    for (; *name != 0; name++) {
        path[at++] = (wchar_t)*name;
    }
    path[at] = 0;
    return 1;
}
