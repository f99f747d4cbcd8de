#pragma once
// Whether a file exists at a path and how large it is, or whether the path is a directory or drive.
#include "platform/types.h"

#define PROBE_NOTHING (-1)   // absent or empty path, nothing found, no drive behind a designation
#define PROBE_DIRECTORY (-2) // a directory, or a drive designation with a usable drive

// The size in bytes (the low 32 bits, read as signed), PROBE_NOTHING or PROBE_DIRECTORY. A path of
// two or three characters with ':' second is answered from the drive type alone. Otherwise one
// trailing backslash is dropped and the path is searched as a pattern: the first match decides. A
// path longer than 1023 characters is never cut; it finds nothing. Unless the path is absent or
// empty, makes the program directory current first and leaves it so. The path is not altered.
i32 ProbeFileSize(const wchar_t* path);
