#pragma once
// The form of a path that the file system takes exactly as spelled: wide, full, and marked so that
// none of the system's path rules applies to it. No "." or ".." step is taken, no trailing dot or
// space is dropped, "/" separates nothing, and there is no length limit of its own.
#include "platform/types.h"

// Room for the mark before a path: "\\?\" before a drive path, "\\?\UNC\" in place of the leading
// "\\" of a network path.
#define LONG_PATH_MARK_ROOM 8

// Room for the full form of any path the launcher forms itself, with the mark and the zero.
#define LONG_PATH_SIZE (LONG_PATH_MARK_ROOM + 512)

// Fills out (capacity characters, zero included) with the long form of path, a drive or network
// path resolved against the current directory. 0 when its long form does not fit; out is then not
// to be used.
int MakeLongPath(const wchar_t* path, wchar_t* out, u32 capacity);

// The number of characters of the mark at the start of a long path.
u32 LongPathMarkLength(const wchar_t* longPath);
