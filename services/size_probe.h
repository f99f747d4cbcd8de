#pragma once
// Whether a file exists at a path and how large it is, or whether the path is a directory or drive.
#include "platform/types.h"

#define PROBE_NOTHING (-1)   // absent or empty path, nothing found, no drive behind a designation
#define PROBE_DIRECTORY (-2) // a directory, or a drive designation with a usable drive

// The size in bytes (the low 32 bits, read as signed), PROBE_NOTHING or PROBE_DIRECTORY. A path of
// two or three characters with ':' second is answered from the drive type alone. The path is a
// search pattern. Unless the path is absent or empty, makes the program directory current first.
i32 ProbeFileSize(const char* path);
