#pragma once
// Deleting the files of a directory that match a pattern, its subdirectories on request, and then
// the directory itself.
#include "platform/file_handle.h"
#include "platform/types.h"
#include "services/file_removal.h"

#define REMOVE_RECURSIVE 1u // descend into subdirectories (never through links) and remove them too
// REMOVE_FORCE (file_removal.h): clear the attributes of each file, link and directory before
// deleting; one that keeps another name, or that cannot be deleted, keeps its attributes.

// One complete pass over directory (with or without its trailing backslash) with pattern (absent or
// empty: "*.*", on nested levels too). Nonzero when the directory itself was removed. Always makes
// the program directory current first and leaves it so; an absent or empty directory removes
// nothing.
// The walk goes by handles, not by paths: the directory is opened as itself (a link there is
// never followed, nor removed), each level is listed through its open handle, and every entry is
// opened as itself, by the path the held top directory really has followed by the names the
// listings gave, and acted on only when it is still the file the listing gave (same volume, same
// file ID, same kind); it is deleted through that handle. A link is removed as a link. A
// subdirectory is walked while every directory above it stays open, and deleted once empty by a
// handle checked to be that same directory. So a directory or link swapped in anywhere, at any
// moment, is never entered and nothing outside the tree is changed; a path that no longer leads
// into the tree only leaves entries for the next pass. Names are taken exactly as the file system
// holds them; paths have no limit but that of the system's long form. Not re-entrant, from this or
// another thread: all levels share one path and one listing buffer.
int RemoveDirectoryTree(const char* directory, const char* pattern, u32 flags);

// Opens directory (with or without its trailing backslash) as itself, for a removal, and holds it:
// a link there is never followed, and when expected is given the directory must still be the one it
// identifies. INVALID_HANDLE_VALUE when it is missing, a link or another directory, or cannot be
// opened; else a handle that the caller closes. Others keep their access to the directory
// meanwhile. Makes the program directory current first and leaves it so.
HANDLE HoldDirectory(const wchar_t* directory, const FileIdentity* expected);

// Deletes the file called name (a bare name) inside the held directory, as RemoveFile does, by the
// path that directory really has now.
i32 RemoveFileInHeldDirectory(HANDLE directory, const wchar_t* name, u32 flags);

// RemoveDirectoryTree's pass over a directory HoldDirectory gave. Nonzero when it was deleted; its
// name goes once the handle is closed. *left is how many entries below it stay: each listed name
// this pass did not delete, a subdirectory that stays counted with what it holds. A name the pass
// deleted is not counted, even where the system still lists it until another process lets go.
int RemoveHeldTree(HANDLE directory, const char* pattern, u32 flags, u32* left);
