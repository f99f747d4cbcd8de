#include "services/tree_removal.h"

#include "platform/program_directory.h"
#include "platform/text.h"
#include "platform/win32.h"

// Base path, search path (base and pattern) and entry path, each with its terminating zero.
#define REMOVAL_PATH_SIZE (REMOVAL_PATH_LIMIT + 1)

// Matches every name in the platform's search, names without a dot included.
static const char DEFAULT_PATTERN[] = "*.*";

// One find record for every level of the recursion. A level reads it only between its own search
// call and the nested call for that entry, and reads it again only after its next search call has
// refilled it, so what nested levels leave in it never reaches the levels above. It is safe only
// because one thread runs the program and no two removals ever overlap.
static WIN32_FIND_DATAA g_found;

// The search hands back '?' for characters outside the ANSI code page; such a name matches other
// files as a pattern and names nothing when deleted, so the entry is named by its short name.
static const char* FoundName() {
    for (const char* c = g_found.cFileName; *c != 0; c++) {
        if (*c == '?' && g_found.cAlternateFileName[0] != 0)
            return g_found.cAlternateFileName;
    }
    return g_found.cFileName;
}

static int IsDotEntry(const char* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// A junction or directory link: what stands behind it is not part of this tree.
static int IsLinkedDirectory(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// path = first + second; 0 when it does not fit. A cut path would name some other file, so the
// caller then leaves the entry alone.
static int JoinPath(char path[REMOVAL_PATH_SIZE], const char* first, const char* second) {
    return TextCopy(path, REMOVAL_PATH_SIZE, first) && TextAppend(path, REMOVAL_PATH_SIZE, second);
}

static void RemoveSubdirectory(const char* entry, const char* pattern, u32 flags) {
    if (!(flags & REMOVE_RECURSIVE) || IsDotEntry(g_found.cFileName))
        return;
    // The link itself goes; its target is never entered.
    if (IsLinkedDirectory(g_found.dwFileAttributes)) {
        RemoveDirectoryA(entry);
        return;
    }
    RemoveDirectoryTree(entry, pattern, flags);
}

static void RemoveFile(const char* entry, u32 flags) {
    if (flags & REMOVE_FORCE)
        SetFileAttributesA(entry, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(entry);
}

// The entry that the last search call put into the shared record.
static void RemoveFoundEntry(const char* base, const char* pattern, u32 flags) {
    char entry[REMOVAL_PATH_SIZE];
    if (!JoinPath(entry, base, FoundName()))
        return;
    if (g_found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveSubdirectory(entry, pattern, flags);
    else
        RemoveFile(entry, flags);
}

int RemoveDirectoryTree(const char* directory, const char* pattern, u32 flags) {
    SetCurrentDirectoryA(ProgramDirectory());
    if (directory == 0 || directory[0] == 0)
        return 0;
    char base[REMOVAL_PATH_SIZE];
    if (!JoinPath(base, directory, TextEndsWith(directory, '\\') ? "" : "\\"))
        return 0;
    if (pattern == 0 || pattern[0] == 0)
        pattern = DEFAULT_PATTERN;
    char searchPath[REMOVAL_PATH_SIZE];
    if (!JoinPath(searchPath, base, pattern))
        return 0;
    HANDLE search = FindFirstFileA(searchPath, &g_found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    do {
        RemoveFoundEntry(base, pattern, flags);
    } while (FindNextFileA(search, &g_found));
    // The directory cannot go while its own search still holds it open.
    FindClose(search);
    if (flags & REMOVE_FORCE)
        SetFileAttributesA(base, FILE_ATTRIBUTE_NORMAL);
    return RemoveDirectoryA(base) != 0;
}
