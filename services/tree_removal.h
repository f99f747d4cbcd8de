#pragma once
// Deleting the files of a directory that match a pattern, its subdirectories on request, and then
// the directory itself.
#include "platform/types.h"

#define REMOVE_RECURSIVE 1u // descend into subdirectories (never through links) and remove them too
#define REMOVE_FORCE 2u     // clear the attributes of each file and the directory before deleting

// One complete pass over directory (with or without its trailing backslash) with pattern (absent or
// empty: "*.*"). Nonzero when the directory itself was removed. Always makes the program directory
// current first. Not re-entrant from another thread: all levels share one find record.
int RemoveDirectoryTree(const char* directory, const char* pattern, u32 flags);
