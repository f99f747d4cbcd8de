#pragma once
// Deleting the files of a directory that match a pattern, its subdirectories on request, and then
// the directory itself.
#include "platform/types.h"
#include "services/file_removal.h"

#define REMOVE_RECURSIVE 1u // descend into subdirectories (never through links) and remove them too
// REMOVE_FORCE (file_removal.h): clear the attributes of each file and the directory before
// deleting; a file that keeps another name, or that cannot be deleted, keeps its attributes.

// The longest path of an entry, or of the search pattern, that a removal can name, in characters.
#define REMOVAL_PATH_LIMIT 254

// One complete pass over directory (with or without its trailing backslash) with pattern (absent or
// empty: "*.*", on nested levels too). Nonzero when the directory itself was removed. Always makes
// the program directory current first and leaves it so; an absent or empty directory removes
// nothing. Every entry is acted on by exactly the name the file system holds, whatever the ANSI
// code page can show of it: a name never adds a path component, a wildcard or a parent step. Never
// follows a junction or directory link: with REMOVE_RECURSIVE the link itself is removed. Files
// are deleted as RemoveFile deletes them. An entry whose path would not fit REMOVAL_PATH_LIMIT
// characters is left alone, never cut. Not re-entrant, from this or another thread: all levels
// share one find record.
int RemoveDirectoryTree(const char* directory, const char* pattern, u32 flags);
