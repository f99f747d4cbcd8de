#pragma once
// Deleting one file by exactly the name given, through one handle, so that what the name stands
// for cannot change between the steps: a link is removed itself, never what it leads to, and a
// file that keeps another name keeps its attributes.
#include "platform/types.h"
#include "platform/win32.h"

#define REMOVE_FORCE 2u // clear the attributes before deleting; a file that remains gets them back

// What RemoveFile found.
#define FILE_STAYS                                                                                 \
    0 // not deleted, for a reason that waiting does not change: missing or
      // unreachable, access denied, read-only without REMOVE_FORCE
#define FILE_REMOVED                                                                               \
    1 // deleted; the name goes when this handle closes where the system allows it, else once the
      // last handle to the file is closed
#define FILE_HELD                                                                                  \
    2 // not deleted because a process has it open without letting it be deleted,
      // or runs it as its program

// Opened for deletion with every kind of sharing, so that a file others hold with delete sharing
// can still be deleted, and one held without it shows as held.
#define REMOVAL_SHARE_ALL (FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)

// path is an 8-bit path, resolved against the current directory; it is never altered.
i32 RemoveFile(const char* path, u32 flags);

// The same for a path already in the long form (platform/long_path.h).
i32 RemoveFileAtLongPath(const wchar_t* longPath, u32 flags);

// The same for an object already open with DELETE and the attribute rights REMOVE_FORCE needs,
// whose information info holds; a directory goes this way only once it is empty.
i32 RemoveOpenFile(HANDLE file, const BY_HANDLE_FILE_INFORMATION* info, u32 flags);
