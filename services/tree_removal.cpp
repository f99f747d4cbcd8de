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

// The path being worked on and the batch of entries the last listing call gave. The path holds
// the path of every level being walked, each a prefix of the next, and past the innermost one the
// entry it is opening; a level writes only beyond its own path. The batch belongs to the innermost
// level only: after a nested level has run, its parent lists again from the start. That is safe
// only because one thread runs the program and no two removals ever overlap.
static wchar_t g_path[HANDLE_PATH_LIMIT + 1];
static LONGLONG g_batch[1024];

// A directory being walked: held open, with what identifies it; its path is g_path up to
// pathLength. The top's path is the one its handle really has; each level below adds the name
// its parent's listing gave. A path that no longer leads there (the tree was changed meanwhile,
// or the system spells a held directory's own path differently) only makes an entry fail the
// check against the listing and stay.
struct Level {
    HANDLE directory;
    BY_HANDLE_FILE_INFORMATION info;
    u32 pathLength;
};

struct Listing {
    HANDLE directory;
    u32 offset; // of the entry last handed out, while a batch is held
    int held;
    int restart;
};

static const FILE_ID_BOTH_DIR_INFO* EntryAt(u32 offset) {
    return (const FILE_ID_BOTH_DIR_INFO*)((const u8*)g_batch + offset);
}

// Starts the listing of the held directory from its first entry.
static void StartListing(Listing* listing, HANDLE directory) {
    listing->directory = directory;
    listing->offset = 0;
    listing->held = 0;
    listing->restart = 1;
}

// The next entry of the held directory itself, whatever its path now leads to; 0 at the end.
static const FILE_ID_BOTH_DIR_INFO* NextEntry(Listing* listing) {
    if (listing->held && EntryAt(listing->offset)->NextEntryOffset != 0) {
        listing->offset += EntryAt(listing->offset)->NextEntryOffset;
        return EntryAt(listing->offset);
    }
    FILE_INFO_BY_HANDLE_CLASS kind =
        listing->restart ? FileIdBothDirectoryRestartInfo : FileIdBothDirectoryInfo;
    listing->restart = 0;
    listing->offset = 0;
    listing->held = GetFileInformationByHandleEx(listing->directory, kind, g_batch, sizeof g_batch);
    return listing->held ? EntryAt(0) : 0;
}

static u32 NameLength(const FILE_ID_BOTH_DIR_INFO* entry) {
    return entry->FileNameLength / sizeof(wchar_t);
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
    StartListing(&listing, level->directory);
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

// Opens the subdirectory after the first `skip` that match, listing from the start; child then
// holds it, its path in g_path. 0 when there is no such subdirectory.
static int OpenSubdirectory(const Level* level, const wchar_t* pattern, u32 skip, Level* child) {
    Listing listing;
    StartListing(&listing, level->directory);
    for (const FILE_ID_BOTH_DIR_INFO* entry; (entry = NextEntry(&listing)) != 0;) {
        if (!Matches(entry, pattern) || !IsWalkedDirectory(entry->FileAttributes) || skip-- != 0) {
            continue;
        }
        child->directory = OpenEntry(level, entry, DIRECTORY_ACCESS, &child->info);
        child->pathLength = level->pathLength + 1 + NameLength(entry);
        return 1;
    }
    return 0;
}

static int IsSameDirectory(const BY_HANDLE_FILE_INFORMATION* a,
                           const BY_HANDLE_FILE_INFORMATION* b) {
    return a->dwVolumeSerialNumber == b->dwVolumeSerialNumber &&
           a->nFileIndexHigh == b->nFileIndexHigh && a->nFileIndexLow == b->nFileIndexLow;
}

// Each subdirectory is walked while this one stays open. One that stays is skipped from then on,
// and counted in *left with what it holds; one that went is no longer listed, or, where its name
// waits for another process to let go of it, listed once more and then skipped, not counted: this
// pass has deleted it.
static void RemoveSubdirectories(const Level* level, const wchar_t* pattern, u32 flags, u32* left) {
    Level child;
    BY_HANDLE_FILE_INFORMATION removed = {};
    for (u32 stayed = 0; OpenSubdirectory(level, pattern, stayed, &child);) {
        if (child.directory == INVALID_HANDLE_VALUE) {
            stayed++;
            (*left)++;
            continue;
        }
        if (IsSameDirectory(&child.info, &removed)) {
            stayed++;
        } else if (!RemoveLevel(&child, pattern, flags, left)) {
            stayed++;
            (*left)++;
        } else {
            removed = child.info;
        }
        CloseHandle(child.directory);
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
