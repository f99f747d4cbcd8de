#include "services/tree_removal.h"

#include "platform/file_handle.h"
#include "platform/long_path.h"
#include "platform/program_directory.h"
#include "platform/text_buffer.h"
#include "platform/wide_path.h"
#include "services/name_pattern.h"

// Room for the longest pattern a caller gives, in the wide form.
#define PATTERN_SIZE 260

// Matches every name in the platform's search, names without a dot included.
static const wchar_t DEFAULT_PATTERN[] = L"*.*";

// Directories stay open for the whole of their level and below it, for listing only: a handle
// with DELETE access would refuse every other process an open of them that does not share
// deletion, the system's own directory search and a change of current directory included. The
// walk does not rely on them staying where they are: every path is taken afresh from a held handle
// and every entry is checked against the listing before anything is done to it.
#define DIRECTORY_ACCESS (FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE)
#define ENTRY_ACCESS (DELETE | FILE_READ_ATTRIBUTES)
#define KIND_ATTRIBUTES (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)

// The path being worked on and the batches of entries the listings gave. The path holds the path
// of every level being walked, each a prefix of the next, and past the innermost one the entry it
// is opening; a level writes only beyond its own path. The batch buffer is shared the same way: a
// level lists into the part past the batch its parent is still working through, so that the
// parent goes on where it was once the nested level has run rather than listing its directory
// again from the start for each subdirectory, in time that grows with the square of its size. That
// is safe only because one thread runs the program and no two removals ever overlap.
static wchar_t g_path[HANDLE_PATH_LIMIT + 1];
static LONGLONG g_batch[1024];
#define BATCH_BUFFER_SIZE ((u32)sizeof g_batch)
// Room for one entry of the longest name a file system holds: a listing call given less may refuse
// an entry, or cut its name and move past it.
#define LISTING_ROOM                                                                               \
    ((u32)(FIELD_OFFSET(FILE_ID_BOTH_DIR_INFO, FileName) + 255 * sizeof(wchar_t) + 7) & ~7u)
// What a level lists at a time, so that several levels of wide directories hold a batch at once.
// Where even LISTING_ROOM is not left (a tree of many wide levels), a nested level takes its
// parent's part, and the parent lists again from the start once it has run.
#define LISTING_REQUEST 1024u
static_assert(LISTING_REQUEST >= LISTING_ROOM && BATCH_BUFFER_SIZE >= 2 * LISTING_REQUEST,
              "a listing must hold at least one entry, and a nested level one more");

// A directory being walked: held open, with what identifies it; its path is g_path up to
// pathLength. The top's path is the one its handle really has; each level below adds the name
// its parent's listing gave. A path that no longer leads there (the tree was changed meanwhile,
// or the system spells a held directory's own path differently) only makes an entry fail the
// check against the listing and stay.
struct Level {
    HANDLE directory;
    BY_HANDLE_FILE_INFORMATION info;
    u32 pathLength;
    u32 batchAt; // where in g_batch its listings go
};

struct Listing {
    HANDLE directory;
    u32 batchAt;
    u32 offset; // of the entry last handed out, from batchAt, while a batch is held
    int held;
    int restart;
};

static const FILE_ID_BOTH_DIR_INFO* EntryAt(const Listing* listing, u32 offset) {
    return (const FILE_ID_BOTH_DIR_INFO*)((const u8*)g_batch + listing->batchAt + offset);
}

// Starts the listing of the level's directory from its first entry.
static void StartListing(Listing* listing, const Level* level) {
    listing->directory = level->directory;
    listing->batchAt = level->batchAt;
    listing->offset = 0;
    listing->held = 0;
    listing->restart = 1;
}

static u32 Smaller(u32 a, u32 b) {
    return a < b ? a : b;
}

// The next entry of the held directory itself, whatever its path now leads to; 0 at the end.
static const FILE_ID_BOTH_DIR_INFO* NextEntry(Listing* listing) {
    if (listing->held && EntryAt(listing, listing->offset)->NextEntryOffset != 0) {
        listing->offset += EntryAt(listing, listing->offset)->NextEntryOffset;
        return EntryAt(listing, listing->offset);
    }
    FILE_INFO_BY_HANDLE_CLASS kind =
        listing->restart ? FileIdBothDirectoryRestartInfo : FileIdBothDirectoryInfo;
    listing->restart = 0;
    listing->offset = 0;
    u32 room = Smaller(BATCH_BUFFER_SIZE - listing->batchAt, LISTING_REQUEST);
    listing->held = GetFileInformationByHandleEx(listing->directory, kind,
                                                 (u8*)g_batch + listing->batchAt, room);
    return listing->held ? EntryAt(listing, 0) : 0;
}

static u32 NameLength(const FILE_ID_BOTH_DIR_INFO* entry) {
    return entry->FileNameLength / sizeof(wchar_t);
}

// Where in g_batch a level nested at the entry last handed out lists: past the batch still held,
// or, where too little is left there, over it. 0 in that case: the listing then starts again once
// the nested level has run.
static int NestedBatchAt(const Listing* listing, u32* nestedAt) {
    u32 last = listing->offset;
    while (EntryAt(listing, last)->NextEntryOffset != 0) {
        last += EntryAt(listing, last)->NextEntryOffset;
    }
    u32 end = listing->batchAt + last + FIELD_OFFSET(FILE_ID_BOTH_DIR_INFO, FileName) +
              EntryAt(listing, last)->FileNameLength;
    end = (end + 7) & ~7u;
    int kept = end <= BATCH_BUFFER_SIZE - LISTING_ROOM;
    *nestedAt = kept ? end : listing->batchAt;
    return kept;
}

static int IsDotEntry(const FILE_ID_BOTH_DIR_INFO* entry) {
    const wchar_t* name = entry->FileName;
    u32 length = NameLength(entry);
    return name[0] == '.' && (length == 1 || (length == 2 && name[1] == '.'));
}

static int IsWalkedDirectory(DWORD attributes) {
    return (attributes & KIND_ATTRIBUTES) == FILE_ATTRIBUTE_DIRECTORY;
}

// g_path = the level's path, "" and the entry's name. 0 when it passes what the long form takes:
// a cut path would name some other file, so the entry is then left alone.
static int EntryPath(const Level* level, const FILE_ID_BOTH_DIR_INFO* entry) {
    u32 at = level->pathLength;
    u32 length = NameLength(entry);
    if (at + 1 + length > HANDLE_PATH_LIMIT) {
        return 0;
    }
    g_path[at++] = '\\';
    for (u32 i = 0; i < length; i++) {
        g_path[at++] = entry->FileName[i];
    }
    g_path[at] = 0;
    return 1;
}

// The object opened under the entry's name is the one the listing gave: same volume, same file,
// and still a directory, a link or a file as it was listed.
static int IsListedEntry(const FILE_ID_BOTH_DIR_INFO* entry, DWORD volume,
                         const BY_HANDLE_FILE_INFORMATION* info) {
    return info->dwVolumeSerialNumber == volume &&
           info->nFileIndexHigh == (DWORD)(entry->FileId.QuadPart >> 32) &&
           info->nFileIndexLow == (DWORD)entry->FileId.QuadPart &&
           (info->dwFileAttributes & KIND_ATTRIBUTES) == (entry->FileAttributes & KIND_ATTRIBUTES);
}

static DWORD ForceAccess(u32 flags) {
    return (flags & REMOVE_FORCE) ? FILE_WRITE_ATTRIBUTES : 0;
}

// Opens the listed entry itself, never through a link, and only while it is still that entry.
static HANDLE OpenEntry(const Level* level, const FILE_ID_BOTH_DIR_INFO* entry, DWORD access,
                        BY_HANDLE_FILE_INFORMATION* info) {
    if (!EntryPath(level, entry)) {
        return INVALID_HANDLE_VALUE;
    }
    HANDLE opened = OpenWithoutFollowing(g_path, access, REMOVAL_SHARE_ALL);
    if (opened == INVALID_HANDLE_VALUE) {
        return opened;
    }
    FileIdentity identity;
    if (IdentifyOpenFile(opened, info, &identity) &&
        IsListedEntry(entry, level->info.dwVolumeSerialNumber, info)) {
        return opened;
    }
    CloseHandle(opened);
    return INVALID_HANDLE_VALUE;
}

static int Matches(const FILE_ID_BOTH_DIR_INFO* entry, const wchar_t* pattern) {
    return !IsDotEntry(entry) && NameMatchesPattern(entry->FileName, NameLength(entry), pattern);
}

static int IsRemovedFile(const Level* level, const FILE_ID_BOTH_DIR_INFO* entry, u32 flags) {
    BY_HANDLE_FILE_INFORMATION info;
    HANDLE file = OpenEntry(level, entry, ENTRY_ACCESS | ForceAccess(flags), &info);
    if (file == INVALID_HANDLE_VALUE) {
        return 0;
    }
    int removed = RemoveOpenFile(file, &info, flags) == FILE_REMOVED;
    CloseHandle(file);
    return removed;
}

// Files and links: each is removed as itself, a link never followed. Links to directories are
// taken only with REMOVE_RECURSIVE, as subdirectories are. Adds to *left every entry that stays,
// those the pattern passes over included; the subdirectories to be walked are counted there.
static void RemoveFilesAndLinks(const Level* level, const wchar_t* pattern, u32 flags, u32* left) {
    Listing listing;
    StartListing(&listing, level);
    for (const FILE_ID_BOTH_DIR_INFO* entry; (entry = NextEntry(&listing)) != 0;) {
        if (IsDotEntry(entry)) {
            continue;
        }
        int walked = IsWalkedDirectory(entry->FileAttributes);
        int linkedDirectory = (entry->FileAttributes & KIND_ATTRIBUTES) == KIND_ATTRIBUTES;
        int matches = Matches(entry, pattern);
        if (matches && walked) {
            continue;
        }
        if (!matches || (linkedDirectory && !(flags & REMOVE_RECURSIVE)) ||
            !IsRemovedFile(level, entry, flags)) {
            (*left)++;
        }
    }
}

static int RemoveLevel(const Level* level, const wchar_t* pattern, u32 flags, u32* left);

static int IsSameDirectory(const BY_HANDLE_FILE_INFORMATION* a,
                           const BY_HANDLE_FILE_INFORMATION* b) {
    return a->dwVolumeSerialNumber == b->dwVolumeSerialNumber &&
           a->nFileIndexHigh == b->nFileIndexHigh && a->nFileIndexLow == b->nFileIndexLow;
}

// What a level's walk of its subdirectories has met, for a listing that starts again: how many
// stayed, which it passes over, and the last one deleted, whose name can wait for another process
// to let go of it and so be listed once more; it is then passed over too, and not counted.
struct Walked {
    u32 stayed;
    BY_HANDLE_FILE_INFORMATION removed;
};

// Walks the listed subdirectory while the level stays open, and deletes it. 0 when it stays; one
// that stays, or cannot be opened as the listed entry, is counted in *left with what it holds.
static int WalkSubdirectory(const Level* level, const FILE_ID_BOTH_DIR_INFO* entry, u32 batchAt,
                            const wchar_t* pattern, u32 flags, u32* left, Walked* walked) {
    Level child;
    child.directory = OpenEntry(level, entry, DIRECTORY_ACCESS, &child.info);
    child.pathLength = level->pathLength + 1 + NameLength(entry);
    child.batchAt = batchAt;
    if (child.directory == INVALID_HANDLE_VALUE) {
        (*left)++;
        return 0;
    }
    int removed = 0;
    if (!IsSameDirectory(&child.info, &walked->removed)) {
        removed = RemoveLevel(&child, pattern, flags, left);
        if (removed) {
            walked->removed = child.info;
        } else {
            (*left)++;
        }
    }
    CloseHandle(child.directory);
    return removed;
}

// Each subdirectory is walked while this one stays open, and the listing goes on where it was.
// Where a nested level had to list over this level's batch, the listing starts again and passes
// over the subdirectories it has met that are still listed.
static void RemoveSubdirectories(const Level* level, const wchar_t* pattern, u32 flags, u32* left) {
    Listing listing;
    StartListing(&listing, level);
    Walked walked = {};
    u32 skip = 0;
    for (const FILE_ID_BOTH_DIR_INFO* entry; (entry = NextEntry(&listing)) != 0;) {
        if (!Matches(entry, pattern) || !IsWalkedDirectory(entry->FileAttributes)) {
            continue;
        }
        if (skip != 0) {
            skip--;
            continue;
        }
        u32 nestedAt;
        int kept = NestedBatchAt(&listing, &nestedAt);
        if (!WalkSubdirectory(level, entry, nestedAt, pattern, flags, left, &walked)) {
            walked.stayed++;
        }
        if (!kept) {
            StartListing(&listing, level);
            skip = walked.stayed;
        }
    }
}

// Deletes the level's directory through a second handle, on its path, opened as itself and only
// while that is still the held directory.
static int DeleteLevelDirectory(const Level* level, u32 flags) {
    g_path[level->pathLength] = 0;
    HANDLE deleting =
        OpenWithoutFollowing(g_path, ENTRY_ACCESS | ForceAccess(flags), REMOVAL_SHARE_ALL);
    if (deleting == INVALID_HANDLE_VALUE) {
        return 0;
    }
    BY_HANDLE_FILE_INFORMATION info;
    int deleted = GetFileInformationByHandle(deleting, &info) &&
                  IsSameDirectory(&info, &level->info) &&
                  IsWalkedDirectory(info.dwFileAttributes) &&
                  RemoveOpenFile(deleting, &info, flags) == FILE_REMOVED;
    CloseHandle(deleting);
    return deleted;
}

// Empties the level's directory as far as it can and deletes it; the name goes once the handles
// are closed. 1 when it was deleted; *left grows by the entries below it that stay.
static int RemoveLevel(const Level* level, const wchar_t* pattern, u32 flags, u32* left) {
    RemoveFilesAndLinks(level, pattern, flags, left);
    if (flags & REMOVE_RECURSIVE) {
        RemoveSubdirectories(level, pattern, flags, left);
    }
    return DeleteLevelDirectory(level, flags);
}

// The caller's pattern in the wide form; absent or empty gives the default.
static int WidePattern(const char* pattern, wchar_t out[PATTERN_SIZE]) {
    if (pattern == 0 || pattern[0] == 0) {
        return BufferTextCopy(out, PATTERN_SIZE, DEFAULT_PATTERN);
    }
    return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, pattern, -1, out, PATTERN_SIZE) != 0;
}

HANDLE HoldDirectory(const wchar_t* directory, const FileIdentity* expected) {
    SetCurrentDirectoryW(ProgramDirectory());
    if (directory == 0 || directory[0] == 0 ||
        !MakeLongPath(directory, g_path, HANDLE_PATH_LIMIT + 1)) {
        return INVALID_HANDLE_VALUE;
    }
    u32 length = BufferTextLength(g_path);
    if (g_path[length - 1] == '\\') {
        g_path[length - 1] = 0;
    }
    HANDLE held = OpenWithoutFollowing(g_path, DIRECTORY_ACCESS, REMOVAL_SHARE_ALL);
    if (held == INVALID_HANDLE_VALUE) {
        return held;
    }
    BY_HANDLE_FILE_INFORMATION info;
    FileIdentity identity;
    if (IdentifyOpenFile(held, &info, &identity) && IsWalkedDirectory(info.dwFileAttributes) &&
        (expected == 0 || IsSameFile(expected, &identity))) {
        return held;
    }
    CloseHandle(held);
    return INVALID_HANDLE_VALUE;
}

// The top level: the path its handle really has, so that a link anywhere above it (a temporary
// path through a junction) is resolved once, here, and never again.
static int StartLevel(HANDLE directory, Level* level) {
    level->directory = directory;
    level->batchAt = 0;
    if (!GetFileInformationByHandle(directory, &level->info) ||
        !HeldPath(directory, g_path, HANDLE_PATH_LIMIT + 1)) {
        return 0;
    }
    level->pathLength = BufferTextLength(g_path);
    return 1;
}

i32 RemoveFileInHeldDirectory(HANDLE directory, const wchar_t* name, u32 flags) {
    Level level;
    if (!StartLevel(directory, &level) || !BufferTextAppend(g_path, HANDLE_PATH_LIMIT + 1, L"\\") ||
        !BufferTextAppend(g_path, HANDLE_PATH_LIMIT + 1, name)) {
        return FILE_STAYS;
    }
    return RemoveFileAtLongPath(g_path, flags);
}

int RemoveHeldTree(HANDLE directory, const char* pattern, u32 flags, u32* left) {
    wchar_t widePattern[PATTERN_SIZE];
    Level level;
    *left = 0;
    if (!WidePattern(pattern, widePattern) || !StartLevel(directory, &level)) {
        return 0;
    }
    return RemoveLevel(&level, widePattern, flags, left);
}

int RemoveDirectoryTree(const char* directory, const char* pattern, u32 flags) {
    wchar_t wideDirectory[LONG_PATH_SIZE];
    // Text that the code page cannot read names no directory, as an absent one names none.
    if (directory == 0 || !WidenPath(directory, wideDirectory, LONG_PATH_SIZE)) {
        wideDirectory[0] = 0;
    }
    HANDLE held = HoldDirectory(wideDirectory, 0);
    if (held == INVALID_HANDLE_VALUE) {
        return 0;
    }
    u32 left;
    int removed = RemoveHeldTree(held, pattern, flags, &left);
    CloseHandle(held);
    return removed;
}
