#include "setup/work_cleanup.h"

#include "platform/win32.h"
#include "services/file_removal.h"
#include "services/size_probe.h"
#include "services/tree_removal.h"

#define REMOVAL_PAUSE_MS 1000
// Passes in a row in which the installer file could neither be deleted nor was held by another
// process: what stops it then does not change by waiting, so the clean-up gives up.
#define REMOVAL_FRUITLESS_PASSES 10
#define REMOVAL_FLAGS (REMOVE_RECURSIVE | REMOVE_FORCE)
static const char REMOVAL_PATTERN[] = "*.*";

// Each pass deletes the installer file first and the rest only once that has worked: while the
// file is held (by a copy of the installer running from it, a child, a scanner), nothing else is
// touched, so a copy that the installer started keeps its whole payload. Retries once a second for
// as long as the installer file is there with content and something holds it; a file that stays
// for any other reason ends the loop after a few passes. A pass can delete the installer file and
// still fail to remove the directory, because the system finishes deleting a file only once its
// last handle is closed, which on a loaded machine can take longer than one pause; further passes,
// a few at most, then take what is left.
void CleanUpWorkDirectory(const char* workDirectory, const char* installer) {
    int removed = 1;
    u32 fruitless = 0;
    while (ProbeFileSize(installer) > 0 && fruitless < REMOVAL_FRUITLESS_PASSES) {
        i32 outcome = RemoveFile(installer, REMOVE_FORCE);
        if (outcome == FILE_REMOVED)
            removed = RemoveDirectoryTree(workDirectory, REMOVAL_PATTERN, REMOVAL_FLAGS);
        fruitless = outcome == FILE_STAYS ? fruitless + 1 : 0;
        Sleep(REMOVAL_PAUSE_MS);
    }
    for (u32 pass = 0; !removed && pass < REMOVAL_FRUITLESS_PASSES; ++pass) {
        if (pass > 0)
            Sleep(REMOVAL_PAUSE_MS);
        removed = RemoveDirectoryTree(workDirectory, REMOVAL_PATTERN, REMOVAL_FLAGS);
    }
}
