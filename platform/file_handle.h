#pragma once
// Files and directories acted on through handles the caller holds, so that what a name stood for
// when it was checked is what is changed: a name opened here is never followed through a link,
// and the deletion, the attribute change and the path of a held directory all go by the handle.
#include "platform/types.h"
#include "platform/win32.h"

// The longest path the wide file calls take in the long form, in characters.
#define HANDLE_PATH_LIMIT 32767

// What identifies a file or directory for as long as it exists on its volume.
struct FileIdentity {
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;
};

// Opens the object at longPath itself, a link included, never what a link at the last component
// leads to; directories open too. INVALID_HANDLE_VALUE on failure, with the system's reason.
HANDLE OpenWithoutFollowing(const wchar_t* longPath, DWORD access, DWORD share);

// 1 with the held object's information and identity, 0 when the system gives none.
int IdentifyOpenFile(HANDLE file, BY_HANDLE_FILE_INFORMATION* info, FileIdentity* identity);

int IsSameFile(const FileIdentity* a, const FileIdentity* b);

// The path the held directory really has now, in the long form and without a trailing backslash
// ("\\?\C:\dir", "\\?\UNC\server\share\dir"). 0 when it does not fit capacity characters.
int HeldPath(HANDLE directory, wchar_t* path, u32 capacity);

// Sets the attributes of the held object; its times stay. 1 on success.
int SetHeldAttributes(HANDLE file, DWORD attributes);

// Marks the held object for deletion: where the system can, its name goes as soon as this handle
// is closed, even while others still hold it; elsewhere once the last handle is closed, the name
// staying "delete pending" until then. 0 once marked, otherwise the system's reason.
DWORD MarkHeldForDeletion(HANDLE file);
