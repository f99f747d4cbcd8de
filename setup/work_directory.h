#pragma once
// The fresh directory under the user's temporary path into which the payload is written.
#include "platform/file_handle.h"

// Room for a unique temporary name (261 characters at most), the backslash appended to it and the
// terminating zero, in characters.
#define WORK_DIRECTORY_SIZE 264

// The longest bare name the run forms inside the work directory: a payload file, the installer,
// the removal's pattern ("UnInstall.exe" is the longest).
#define WORK_FILE_NAME_LIMIT 13

// A path inside the work directory: the directory and a bare file name of a few characters.
#define WORK_FILE_PATH_SIZE (WORK_DIRECTORY_SIZE + 32)

// path = workDirectory + name (ASCII, taken character by character); 0 when it does not fit.
int WorkFilePath(wchar_t path[WORK_FILE_PATH_SIZE], const wchar_t* workDirectory, const char* name);

// Fills workDirectory with the full path of a new, empty directory ending in "\", or with "" when
// none could be made. The directory is made only where the work directory followed by any name of
// WORK_FILE_NAME_LIMIT characters still fits every call of the run that takes such a path, the
// installer's current directory included. The temporary path is the one the wide query gives,
// spelled as its long 8-bit form where that names it exactly and fits the 8-bit calls in bytes,
// else as its short 8-bit form under the same rule, so that an installer that is an 8-bit program
// can spell its current directory; where neither will do (a volume without short names and
// characters the code page lacks), as the wide query gives it. Never another directory. The
// directory is never one that existed before the call. When identity is given, it receives what
// identifies the new directory, so that the clean-up can tell it from anything put in its place
// later.
void CreateWorkDirectory(wchar_t workDirectory[WORK_DIRECTORY_SIZE], FileIdentity* identity = 0);

// Turns the unique temporary file at name into a directory of the same name that this call creates
// itself. 0 when the file cannot be deleted or the directory cannot be created (for instance
// because something else already stands under that name), or when identity is given and the new
// directory cannot be identified as itself.
int ReplaceFileWithDirectory(const wchar_t* name, FileIdentity* identity = 0);
