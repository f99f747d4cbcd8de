#include "services/tree_removal.h"

#include "platform/long_path.h"
#include "platform/program_directory.h"
#include "platform/text_buffer.h"
#include "platform/win32.h"

// Base path, search path (base and pattern) and entry path: at most REMOVAL_PATH_LIMIT characters
// each, not counting the long-path mark before them, and the zero.
#define REMOVAL_PATH_SIZE (LONG_PATH_MARK_ROOM + REMOVAL_PATH_LIMIT + 1)

// Matches every name in the platform's search, names without a dot included.
static const wchar_t DEFAULT_PATTERN[] = L"*.*";

// One find record for every level of the recursion. A level reads it only between its own search
// call and the nested call for that entry, and reads it again only after its next search call has
// refilled it, so what nested levels leave in it never reaches the levels above. It is safe only
// because one thread runs the program and no two removals ever overlap. The wide search gives each
// name exactly as it is; the 8-bit one would give it through the code page's best-fit mapping,
// where a name can turn into a path that leads out of the tree.
static WIN32_FIND_DATAW g_found;

static int IsDotEntry(const wchar_t* name) {
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// A junction or directory link: what stands behind it is not part of this tree.
static int IsLinkedDirectory(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// path = first + second, with first in the long form; 0 when the result passes the limit. A cut
// path would name some other file, so the caller then leaves the entry alone.
static int JoinPath(wchar_t path[REMOVAL_PATH_SIZE], const wchar_t* first, const wchar_t* second) {
    u32 capacity = LongPathMarkLength(first) + REMOVAL_PATH_LIMIT + 1;
    return BufferTextCopy(path, capacity, first) && BufferTextAppend(path, capacity, second);
}

static int RemoveLevel(const wchar_t* base, const wchar_t* pattern, u32 flags);

static void RemoveSubdirectory(const wchar_t* entry, const wchar_t* pattern, u32 flags) {
    if (!(flags & REMOVE_RECURSIVE) || IsDotEntry(g_found.cFileName))
        return;
    // The link itself goes; its target is never entered.
    if (IsLinkedDirectory(g_found.dwFileAttributes)) {
        RemoveDirectoryW(entry);
        return;
    }
    wchar_t base[REMOVAL_PATH_SIZE];
    if (JoinPath(base, entry, L"\\"))
        RemoveLevel(base, pattern, flags);
}

// The entry that the last search call put into the shared record.
static void RemoveFoundEntry(const wchar_t* base, const wchar_t* pattern, u32 flags) {
    wchar_t entry[REMOVAL_PATH_SIZE];
    if (!JoinPath(entry, base, g_found.cFileName))
        return;
    if (g_found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveSubdirectory(entry, pattern, flags);
    else
        RemoveFileAtLongPath(entry, flags);
}

// One level below base, which is in the long form and ends in "\".
static int RemoveLevel(const wchar_t* base, const wchar_t* pattern, u32 flags) {
    wchar_t searchPath[REMOVAL_PATH_SIZE];
    if (!JoinPath(searchPath, base, pattern))
        return 0;
    HANDLE search = FindFirstFileW(searchPath, &g_found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    do {
        RemoveFoundEntry(base, pattern, flags);
    } while (FindNextFileW(search, &g_found));
    // The directory cannot go while its own search still holds it open.
    FindClose(search);
    if (flags & REMOVE_FORCE)
        SetFileAttributesW(base, FILE_ATTRIBUTE_NORMAL);
    return RemoveDirectoryW(base) != 0;
}

// The caller's pattern in the wide form; absent or empty gives the default.
static int WidePattern(const char* pattern, wchar_t out[REMOVAL_PATH_SIZE]) {
    if (pattern == 0 || pattern[0] == 0)
        return BufferTextCopy(out, REMOVAL_PATH_SIZE, DEFAULT_PATTERN);
    return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, pattern, -1, out, REMOVAL_PATH_SIZE) !=
           0;
}

int RemoveDirectoryTree(const char* directory, const char* pattern, u32 flags) {
    SetCurrentDirectoryA(ProgramDirectory());
    if (directory == 0 || directory[0] == 0)
        return 0;
    wchar_t full[REMOVAL_PATH_SIZE];
    wchar_t base[REMOVAL_PATH_SIZE];
    wchar_t widePattern[REMOVAL_PATH_SIZE];
    if (!MakeLongPath(directory, full, REMOVAL_PATH_SIZE) ||
        !JoinPath(base, full, BufferTextEndsWith(full, L'\\') ? L"" : L"\\") ||
        !WidePattern(pattern, widePattern))
        return 0;
    return RemoveLevel(base, widePattern, flags);
}
