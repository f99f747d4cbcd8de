#include "setup/work_cleanup.h"

#include "platform/text_buffer.h"
#include "platform/win32.h"
#include "services/size_probe.h"
#include "services/tree_removal.h"
#include "setup/work_directory.h"

#define REMOVAL_PAUSE_MS 1000
// Passes in a row in which nothing held the tree back and nothing of it went: what stops it then
// does not change by waiting, so the clean-up gives up. A pass that takes something starts the
// count again; a tree holds only so many entries, so that too comes to an end.
#define REMOVAL_FRUITLESS_PASSES 10
// The same for a directory emptied of everything that still cannot go: some process still has it
// as its current directory, one that the installer started or the console host the system gave a
// console installer, which a loaded machine keeps for many seconds after the installer's end.
// Waited for longer, but not for good: a program the installer left running there must not keep
// the setup from ending.
#define REMOVAL_EMPTIED_PASSES 60
#define REMOVAL_FLAGS (REMOVE_RECURSIVE | REMOVE_FORCE)
static const char REMOVAL_PATTERN[] = "*.*";
// What the fewest entries left start at: more than any walk of the tree can leave.
#define NOTHING_WALKED 0xFFFFFFFFu

// A payload program that keeps the tree back while something holds it: the installer, and the
// uninstaller, which installers run to take an old version away or hand over to.
struct Holder {
    wchar_t path[WORK_FILE_PATH_SIZE]; // "": nothing to wait for
    const wchar_t* name;               // its bare name, the end of path
    int deleted;                       // this clean-up has deleted it once
    int gone;                          // no longer found since it was deleted
};

// What the clean-up has seen of the tree so far.
struct Removal {
    Holder installer;
    Holder uninstaller;
    u32 fewestLeft; // the fewest entries a pass has left below the work directory
};

// What one pass did.
struct Pass {
    i32 holders;  // FILE_HELD while a holder is held
    int removed;  // the whole tree went
    int emptied;  // everything below the directory went, but not the directory itself
    int progress; // something went that had not gone before
};

// The holder called name inside workDirectory, or none when name is absent. 0 when its path does
// not fit.
static int StartHolder(Holder* holder, const wchar_t* workDirectory, const char* name) {
    holder->path[0] = 0;
    holder->name = holder->path;
    holder->deleted = 0;
    holder->gone = 0;
    if (name == 0) {
        return 1;
    }
    if (!WorkFilePath(holder->path, workDirectory, name)) {
        return 0;
    }
    holder->name += BufferTextLength(workDirectory);
    return 1;
}

static i32 RemoveHolder(HANDLE workDirectory, Holder* holder, Pass* pass) {
    if (holder->path[0] == 0 || ProbeFileSize(holder->path) == PROBE_NOTHING) {
        // Its name going, once another process let go of it, is as much progress as a deletion.
        pass->progress |= holder->deleted && !holder->gone;
        holder->gone = holder->deleted;
        return FILE_REMOVED;
    }
    i32 outcome = RemoveFileInHeldDirectory(workDirectory, holder->name, REMOVE_FORCE);
    // A name still found after its deletion is "delete pending": a process still holds the file,
    // and the system refuses the name, or takes the deletion again, just as for a file that stays
    // or one that goes. Only this record tells them apart.
    if (holder->deleted) {
        return FILE_HELD;
    }
    holder->deleted = outcome == FILE_REMOVED;
    pass->progress |= holder->deleted;
    return outcome;
}

// FILE_REMOVED once both are gone. The uninstaller is taken only once the installer has gone, so
// that a program still running from the installer keeps the uninstaller too.
static i32 RemoveHolders(HANDLE workDirectory, Removal* removal, Pass* pass) {
    i32 first = RemoveHolder(workDirectory, &removal->installer, pass);
    return first == FILE_REMOVED ? RemoveHolder(workDirectory, &removal->uninstaller, pass) : first;
}

// The tree shrank when this pass left fewer entries than any pass before it. Names deleted again
// and again while another process still holds them are not counted, so taking them again is no
// progress.
static void RemoveTree(HANDLE workDirectory, Removal* removal, Pass* pass) {
    u32 left;
    pass->removed = RemoveHeldTree(workDirectory, REMOVAL_PATTERN, REMOVAL_FLAGS, &left);
    pass->emptied = !pass->removed && left == 0;
    if (!pass->removed && left < removal->fewestLeft) {
        removal->fewestLeft = left;
        pass->progress = 1;
    }
}

// One pass on the work directory, held as itself for the whole pass. 0 when it is no longer the
// directory made for the run (or is gone): then nothing is changed and the clean-up ends.
static int RemovalPass(const wchar_t* workDirectory, const FileIdentity* identity, Removal* removal,
                       Pass* pass) {
    HANDLE held = HoldDirectory(workDirectory, identity);
    if (held == INVALID_HANDLE_VALUE) {
        return 0;
    }
    pass->holders = RemoveHolders(held, removal, pass);
    if (pass->holders == FILE_REMOVED) {
        RemoveTree(held, removal, pass);
    }
    CloseHandle(held);
    return 1;
}

// Each pass deletes the installer and then the uninstaller first, and the rest only once both have
// gone: while one is held (by a copy of it running, a child, a scanner), nothing else is touched,
// so a program started from either keeps its whole payload. Retries once a second for as long as
// something holds them, and for as long as each few passes take something more of the tree: on a
// loaded machine other processes let go of its files, and the system of its names, over many
// seconds. A tree that stays for any other reason ends the loop after a few passes, an emptied
// directory held as a current directory after a minute, and a work directory that is no longer the
// one made for the run at once.
void CleanUpWorkDirectory(const wchar_t* workDirectory, const char* installer,
                          const char* uninstaller, const FileIdentity* identity) {
    Removal removal;
    removal.fewestLeft = NOTHING_WALKED;
    if (!StartHolder(&removal.installer, workDirectory, installer) ||
        !StartHolder(&removal.uninstaller, workDirectory, uninstaller) ||
        ProbeFileSize(removal.installer.path) <= 0) {
        return;
    }
    for (u32 fruitless = 0;;) {
        Pass pass = {FILE_STAYS, 0, 0, 0};
        int same = RemovalPass(workDirectory, identity, &removal, &pass);
        Sleep(REMOVAL_PAUSE_MS);
        fruitless = pass.holders == FILE_HELD || pass.progress ? 0 : fruitless + 1;
        u32 limit = pass.emptied ? REMOVAL_EMPTIED_PASSES : REMOVAL_FRUITLESS_PASSES;
        if (!same || pass.removed || fruitless >= limit) {
            return;
        }
        // An installer that went by other hands leaves the directory as it is.
        if (!removal.installer.deleted && ProbeFileSize(removal.installer.path) <= 0) {
            return;
        }
    }
}
