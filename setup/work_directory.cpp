#include "setup/work_directory.h"

#include "platform/private_security.h"
#include "platform/text.h"
#include "platform/win32.h"

// Buffer length handed to the temporary-path query, and room for the backslash appended to it.
#define TEMP_PATH_QUERY_LENGTH 260
#define TEMP_PATH_SIZE (TEMP_PATH_QUERY_LENGTH + 2)
static const char WORK_PREFIX[] = "~ST";
// A name that turns out to be taken between the delete and the create is given up for a new one,
// a bounded number of times, so that a hostile neighbour cannot keep the launcher looping.
#define WORK_DIRECTORY_TRIES 10

int ReplaceFileWithDirectory(const char* name) {
    SECURITY_ATTRIBUTES security;
    DeleteFileA(name);
    // Creating fails when anything, a planted directory or junction included, already stands under
    // the name; only a directory made here is ever used.
    if (MakePrivateSecurity(&security))
        return CreateDirectoryA(name, &security) != 0;
    return CreateDirectoryA(name, 0) != 0;
}

// The temporary directory with its trailing backslash; 0 when the query gives no usable text.
static int QueryTempPath(char tempPath[TEMP_PATH_SIZE]) {
    DWORD length = GetTempPathA(TEMP_PATH_QUERY_LENGTH, tempPath);
    if (length == 0 || length >= TEMP_PATH_QUERY_LENGTH)
        return 0;
    if (!TextEndsWith(tempPath, '\\'))
        TextAppend(tempPath, TEMP_PATH_SIZE, "\\");
    return 1;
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
            if (!TextEndsWith(workDirectory, '\\'))
                TextAppend(workDirectory, WORK_DIRECTORY_SIZE, "\\");
            return;
        }
    }
    workDirectory[0] = 0;
}
