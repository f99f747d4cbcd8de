#include "setup/work_directory.h"

#include "platform/file_handle.h"
#include "platform/private_security.h"
#include "platform/short_path.h"
#include "platform/text.h"
#include "platform/win32.h"

// Room for the 8-bit temporary path (the 8-bit calls take no longer one) and the backslash
// appended to it.
#define TEMP_PATH_QUERY_LENGTH 260
#define TEMP_PATH_SIZE (TEMP_PATH_QUERY_LENGTH + 2)
static const char WORK_PREFIX[] = "~ST";
// A name that turns out to be taken between the delete and the create is given up for a new one,
// a bounded number of times, so that a hostile neighbour cannot keep the launcher looping.
#define WORK_DIRECTORY_TRIES 10
// The longest name the unique-name call makes with the prefix: "~ST", four hex digits, ".tmp".
#define UNIQUE_NAME_LENGTH 11
// The tightest limit on a path inside the work directory: the shell's and the 8-bit file calls',
// which take no path of MAX_PATH characters or more.
#define WORK_PATH_LIMIT (MAX_PATH - 1)

// What the new directory is, taken through a handle on the name just made, as itself: a link
// swapped in under the name at once is refused, not followed.
static int IdentifyNewDirectory(const char* name, FileIdentity* identity) {
    WCHAR wide[WIDE_PATH_SIZE];
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name, -1, wide, WIDE_PATH_SIZE) == 0)
        return 0;
    HANDLE directory = OpenWithoutFollowing(wide, FILE_READ_ATTRIBUTES, FILE_SHARE_READ);
    if (directory == INVALID_HANDLE_VALUE)
        return 0;
    BY_HANDLE_FILE_INFORMATION info;
    int identified = IdentifyOpenFile(directory, &info, identity) &&
                     !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
    CloseHandle(directory);
    return identified;
}

int ReplaceFileWithDirectory(const char* name, FileIdentity* identity) {
    SECURITY_ATTRIBUTES security;
    DeleteFileA(name);
    // Creating fails when anything, a planted directory or junction included, already stands under
    // the name; only a directory made here is ever used.
    int made = MakePrivateSecurity(&security) ? CreateDirectoryA(name, &security) != 0
                                              : CreateDirectoryA(name, 0) != 0;
    return made && (identity == 0 || IdentifyNewDirectory(name, identity));
}

// A temporary path whose work directory leaves room for every file of the run, in bytes.
static int IsUsableTempPath(const char* tempPath) {
    return TextLength(tempPath) + UNIQUE_NAME_LENGTH + 1 + WORK_FILE_NAME_LIMIT <= WORK_PATH_LIMIT;
}

// The temporary directory with its trailing backslash, in an 8-bit form that names exactly the
// directory the wide query gives: its long form, else its short form. 0 when neither is usable;
// another directory is never taken instead.
static int QueryTempPath(char tempPath[TEMP_PATH_SIZE]) {
    WCHAR widePath[WIDE_PATH_SIZE];
    DWORD length = GetTempPathW(WIDE_PATH_SIZE, widePath);
    if (length == 0 || length >= WIDE_PATH_SIZE)
        return 0;
    if (ExactAnsiText(widePath, tempPath, TEMP_PATH_SIZE) &&
        TextEndWithBackslash(tempPath, TEMP_PATH_SIZE) && IsUsableTempPath(tempPath))
        return 1;
    return ShortAnsiPath(widePath, tempPath, TEMP_PATH_SIZE) &&
           TextEndWithBackslash(tempPath, TEMP_PATH_SIZE) && IsUsableTempPath(tempPath);
}

void CreateWorkDirectory(char workDirectory[WORK_DIRECTORY_SIZE], FileIdentity* identity) {
    char tempPath[TEMP_PATH_SIZE];
    workDirectory[0] = 0;
    if (!QueryTempPath(tempPath))
        return;
    for (int attempt = 0; attempt < WORK_DIRECTORY_TRIES; attempt++) {
        if (GetTempFileNameA(tempPath, WORK_PREFIX, 0, workDirectory) == 0)
            break;
        if (ReplaceFileWithDirectory(workDirectory, identity)) {
            TextEndWithBackslash(workDirectory, WORK_DIRECTORY_SIZE);
            return;
        }
    }
    workDirectory[0] = 0;
}
