#include "setup/work_cleanup.h"

#include "platform/win32.h"
#include "services/size_probe.h"
#include "services/tree_removal.h"

#define REMOVAL_PAUSE_MS 1000
// Passes in a row in which nothing held the tree back and it still did not go: what stops it then
// does not change by waiting, so the clean-up gives up.
#define REMOVAL_FRUITLESS_PASSES 10
#define REMOVAL_FLAGS (REMOVE_RECURSIVE | REMOVE_FORCE)
static const char REMOVAL_PATTERN[] = "*.*";

// A payload program that keeps the tree back while something holds it: the installer, and the
// uninstaller, which installers run to take an old version away or hand over to.
struct Holder {
    const wchar_t* path; // absent: nothing to wait for
    int deleted;         // this clean-up has deleted it once
};

static const wchar_t* BareName(const wchar_t* path) {
    const wchar_t* name = path;
    for (const wchar_t* at = path; *at != 0; at++) {
        if (*at == '\\') {
            name = at + 1;
        }
    }
    return name;
}

static i32 RemoveHolder(HANDLE workDirectory, Holder* holder) {
    if (holder->path == 0 || ProbeFileSize(holder->path) == PROBE_NOTHING) {
        return FILE_REMOVED;
    }
    i32 outcome = RemoveFileInHeldDirectory(workDirectory, BareName(holder->path), REMOVE_FORCE);
    // A name still found after its deletion is "delete pending": a process still holds the file,
    // and the system refuses the name, or takes the deletion again, just as for a file that stays
    // or one that goes. Only this record tells them apart.
    if (holder->deleted) {
        return FILE_HELD;
    }
    holder->deleted = outcome == FILE_REMOVED;
    return outcome;
}

// FILE_REMOVED once both are gone. The uninstaller is taken only once the installer has gone, so
// that a program still running from the installer keeps the uninstaller too.
static i32 RemoveHolders(HANDLE workDirectory, Holder* installer, Holder* uninstaller) {
    i32 first = RemoveHolder(workDirectory, installer);
    return first == FILE_REMOVED ? RemoveHolder(workDirectory, uninstaller) : first;
}

// One pass on the work directory, held as itself for the whole pass. 0 when it is no longer the
// directory made for the run (or is gone): then nothing is changed and the clean-up ends.
static int RemovalPass(const wchar_t* workDirectory, const FileIdentity* identity,
                       Holder* installer, Holder* uninstaller, i32* outcome, int* removed) {
    HANDLE held = HoldDirectory(workDirectory, identity);
    if (held == INVALID_HANDLE_VALUE) {
        return 0;
    }
    *outcome = RemoveHolders(held, installer, uninstaller);
    *removed = *outcome == FILE_REMOVED && RemoveHeldTree(held, REMOVAL_PATTERN, REMOVAL_FLAGS);
    CloseHandle(held);
    return 1;
}

// Each pass deletes the installer and then the uninstaller first, and the rest only once both have
// gone: while one is held (by a copy of it running, a child, a scanner), nothing else is touched,
// so a program started from either keeps its whole payload. Retries once a second for as long as
// something holds them; a tree that stays for any other reason ends the loop after a few passes,
// as does a work directory that is no longer the one made for the run. A pass can delete both and
// still fail to remove the directory, because on some systems a name goes only once the last
// handle to it is closed, which on a loaded machine can take longer than one pause; further
// passes, a few at most, then take what is left.
void CleanUpWorkDirectory(const wchar_t* workDirectory, const wchar_t* installer,
                          const wchar_t* uninstaller, const FileIdentity* identity) {
    Holder installerHolder = {installer, 0};
    Holder uninstallerHolder = {uninstaller, 0};
    if (ProbeFileSize(installer) <= 0) {
        return;
    }
    for (u32 fruitless = 0;;) {
        i32 outcome = FILE_STAYS;
        int removed = 0;
        int same = RemovalPass(workDirectory, identity, &installerHolder, &uninstallerHolder,
                               &outcome, &removed);
        Sleep(REMOVAL_PAUSE_MS);
        fruitless = outcome == FILE_HELD ? 0 : fruitless + 1;
        if (!same || removed || fruitless >= REMOVAL_FRUITLESS_PASSES) {
            return;
        }
        // An installer that went by other hands leaves the directory as it is.
        if (!installerHolder.deleted && ProbeFileSize(installer) <= 0) {
            return;
        }
    }
}
