#pragma once
// Deleting the files of a directory that match a pattern, its subdirectories on request, and then
// the directory itself.
#include "platform/types.h"

#define REMOVE_RECURSIVE 1u // descend into subdirectories (never through links) and remove them too
#define REMOVE_FORCE 2u     // clear the attributes of each file and the directory before deleting

// The longest path of an entry, or of the search pattern, that a removal can name, in characters.
#define REMOVAL_PATH_LIMIT 254

// One complete pass over directory (with or without its trailing backslash) with pattern (absent or
// empty: "*.*", on nested levels too). Nonzero when the directory itself was removed. Always makes
// the program directory current first and leaves it so; an absent or empty directory removes
// nothing. Never follows a junction or directory link: with REMOVE_RECURSIVE the link itself is
// removed. An entry whose path would not fit REMOVAL_PATH_LIMIT characters is left alone, never
// cut; an entry whose name the ANSI code page can only show with '?' is named by its short name.
// Not re-entrant, from this or another thread: all levels share one find record.
int RemoveDirectoryTree(const char* directory, const char* pattern, u32 flags);
