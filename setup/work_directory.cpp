#include "setup/work_directory.h"

#include "platform/private_security.h"
#include "platform/short_path.h"
#include "platform/text.h"
#include "platform/win32.h"
#include "services/tree_removal.h"

// Buffer length handed to the temporary-path query, and room for the backslash appended to it.
#define TEMP_PATH_QUERY_LENGTH 260
#define TEMP_PATH_SIZE (TEMP_PATH_QUERY_LENGTH + 2)
static const char WORK_PREFIX[] = "~ST";
// A name that turns out to be taken between the delete and the create is given up for a new one,
// a bounded number of times, so that a hostile neighbour cannot keep the launcher looping.
#define WORK_DIRECTORY_TRIES 10
// The longest name the unique-name call makes with the prefix: "~ST", four hex digits, ".tmp".
#define UNIQUE_NAME_LENGTH 11
// The tightest limit on a path inside the work directory: the removal's, below the 259 characters
// of the shell and the file calls. A file the removal cannot name would stay, and keep the
// clean-up waiting for it.
#define WORK_PATH_LIMIT REMOVAL_PATH_LIMIT
static_assert(WORK_PATH_LIMIT < MAX_PATH, "the 8-bit calls take the work directory's paths");

int ReplaceFileWithDirectory(const char* name) {
    SECURITY_ATTRIBUTES security;
    DeleteFileA(name);
    // Creating fails when anything, a planted directory or junction included, already stands under
    // the name; only a directory made here is ever used.
    if (MakePrivateSecurity(&security))
        return CreateDirectoryA(name, &security) != 0;
    return CreateDirectoryA(name, 0) != 0;
}

// A temporary path whose work directory leaves room for every file of the run. A '?' stands for
// a character that the code page could not spell; it is never part of a real name.
static int IsUsableTempPath(const char* tempPath) {
    return !TextContains(tempPath, '?') &&
           TextLength(tempPath) + UNIQUE_NAME_LENGTH + 1 + WORK_FILE_NAME_LIMIT <= WORK_PATH_LIMIT;
}

// The temporary directory with its trailing backslash: as the 8-bit query gives it, else its short
// form. 0 when neither is usable; another directory is never taken instead.
static int QueryTempPath(char tempPath[TEMP_PATH_SIZE]) {
    DWORD length = GetTempPathA(TEMP_PATH_QUERY_LENGTH, tempPath);
    if (length != 0 && length < TEMP_PATH_QUERY_LENGTH &&
        TextEndWithBackslash(tempPath, TEMP_PATH_SIZE) && IsUsableTempPath(tempPath))
        return 1;
    WCHAR widePath[WIDE_PATH_SIZE];
    length = GetTempPathW(WIDE_PATH_SIZE, widePath);
    return length != 0 && length < WIDE_PATH_SIZE &&
           ShortAnsiPath(widePath, tempPath, TEMP_PATH_SIZE) &&
           TextEndWithBackslash(tempPath, TEMP_PATH_SIZE) && IsUsableTempPath(tempPath);
}

void CreateWorkDirectory(char workDirectory[WORK_DIRECTORY_SIZE]) {
    char tempPath[TEMP_PATH_SIZE];
    workDirectory[0] = 0;
    if (!QueryTempPath(tempPath))
        return;
    for (int attempt = 0; attempt < WORK_DIRECTORY_TRIES; attempt++) {
        if (GetTempFileNameA(tempPath, WORK_PREFIX, 0, workDirectory) == 0)
            break;
        if (ReplaceFileWithDirectory(workDirectory)) {
            TextEndWithBackslash(workDirectory, WORK_DIRECTORY_SIZE);
            return;
        }
    }
    workDirectory[0] = 0;
}
