#pragma once
// Deleting one file by exactly the name given, through one handle, so that what the name stands
// for cannot change between the steps: a link is removed itself, never what it leads to, and a
// file that keeps another name keeps its attributes.
#include "platform/types.h"

#define REMOVE_FORCE 2u // clear the attributes before deleting; a file that remains gets them back

// What RemoveFile found.
#define FILE_STAYS                                                                                 \
    0                  // not deleted, for a reason that waiting does not change: missing or
                       // unreachable, access denied, read-only without REMOVE_FORCE
#define FILE_REMOVED 1 // deleted; the name goes once the last handle to it is closed
#define FILE_HELD                                                                                  \
    2 // not deleted because a process has it open without letting it be deleted,
      // or runs it as its program

// path is an 8-bit path, resolved against the current directory; it is never altered.
i32 RemoveFile(const char* path, u32 flags);

// The same for a path already in the long form (platform/long_path.h).
i32 RemoveFileAtLongPath(const wchar_t* longPath, u32 flags);
