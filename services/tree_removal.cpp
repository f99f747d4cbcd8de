#include "services/tree_removal.h"

// Placeholder until the removal lands: nothing is removed.
int RemoveDirectoryTree(const char*, const char*, u32) { return 0; }
