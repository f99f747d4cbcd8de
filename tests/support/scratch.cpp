/*
 * Makes, reads, lists and removes the files and directories of the tests. Most paths go through
 * LongPath to the wide Win32 calls, so that entries too deep for the 8-bit calls can still be
 * reached. The two recursive walks, one removing and one listing, carry directory paths that end
 * in a backslash and do not go into links. The scratch classes tie removal to the lifetime of an
 * object, and RemoveTree also clears leftovers before a scratch directory is made.
 */
#include "tests/support/scratch.h"

#include <algorithm>

static bool IsLink(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Cutting one past the last backslash keeps that backslash, so a file name can be appended
// directly.
std::string ModuleDirectory() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string module(path, length);
    return module.substr(0, module.rfind('\\') + 1);
}

std::string WithoutTrailingBackslash(const std::string& path) {
    // "C:\" keeps its backslash, because "C:" alone means the current directory of that drive;
    // "C:\a\" becomes "C:\a".
    bool isRoot = path.size() == 3 && path[1] == ':';
    if (!isRoot && !path.empty() && path.back() == '\\') {
        return path.substr(0, path.size() - 1);
    }
    return path;
}

std::string CurrentDirectory() {
    char path[MAX_PATH];
    DWORD length = GetCurrentDirectoryA(sizeof path, path);
    return WithoutTrailingBackslash(std::string(path, length));
}

// The first conversion call only measures and the second fills the buffer. The size is passed
// explicitly, so no terminator is counted, and empty text gives an empty result.
std::wstring Wide(const std::string& text) {
    int length = MultiByteToWideChar(CP_ACP, 0, text.data(), (int)text.size(), nullptr, 0);
    std::wstring wide(length, L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), (int)text.size(), wide.data(), length);
    return wide;
}

std::string Narrow(const std::wstring& text) {
    int length =
        WideCharToMultiByte(CP_ACP, 0, text.data(), (int)text.size(), nullptr, 0, nullptr, nullptr);
    std::string narrow(length, '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), (int)text.size(), narrow.data(), length, nullptr,
                        nullptr);
    return narrow;
}

// The prefix switches off the system's path normalisation: path must be absolute and use
// backslashes, without "." or ".." parts.
std::wstring LongPath(const std::string& path) {
    return L"\\\\?\\" + Wide(path);
}

// Removes what is below directory (long-path form, with its trailing backslash) and then the
// directory. Wine acts on the target of a link to a directory, so links are left to the Linux
// side that made them.
static void RemoveTreeBelow(const std::wstring& directory) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((directory + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            std::wstring entry = directory + name;
            if (name == L"." || name == L".." || IsLink(found.dwFileAttributes)) {
                // In a do-while loop, continue goes to the condition, so the search still moves on
                // to the next entry.
                continue;
            }
            // A read-only entry would refuse deletion.
            SetFileAttributesW(entry.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTreeBelow(entry + L"\\");
            } else {
                DeleteFileW(entry.c_str());
            }
        } while (FindNextFileW(search, &found));
        // The search is closed before the directory is removed, since its open handle could hold
        // the directory back.
        FindClose(search);
    }
    // This fails where a link was left inside, and the directory then stays, as do those above it.
    RemoveDirectoryW(directory.c_str());
}

void RemoveTree(const std::string& path) {
    std::wstring target = LongPath(WithoutTrailingBackslash(path));
    DWORD attributes = GetFileAttributesW(target.c_str());
    // Nothing at the path, or a link, ends the call before an attribute is changed.
    if (attributes == INVALID_FILE_ATTRIBUTES || IsLink(attributes)) {
        return;
    }
    SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTreeBelow(target + L"\\");
    } else {
        DeleteFileW(target.c_str());
    }
}

// Only the last component is created, so the parent directory must exist already.
ScratchDirectory::ScratchDirectory(std::string path) : path_(std::move(path)) {
    RemoveTree(path_);
    CreateDirectoryA(path_.c_str(), nullptr);
}

ScratchDirectory::~ScratchDirectory() {
    RemoveTree(path_);
}

ScratchFile::~ScratchFile() {
    // The read-only attribute, if the test or a setup put it there, would make the deletion fail.
    SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path_.c_str());
}

bool WriteWholeFile(const std::wstring& path, const std::string& content) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    // A write cut short counts as failure too, though the file remains on disk.
    bool ok = WriteFile(file, content.data(), (DWORD)content.size(), &written, nullptr) &&
              written == content.size();
    CloseHandle(file);
    return ok;
}

bool WriteWholeFile(const std::string& path, const std::string& content) {
    return WriteWholeFile(LongPath(path), content);
}

// An empty file gives an empty string, whereas one that cannot be opened gives nullopt. Sharing
// allows other readers only, so a file that is open for writing elsewhere cannot be read here.
std::optional<std::string> ReadWholeFile(const std::string& path) {
    HANDLE file = CreateFileW(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::string content;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got != 0) {
        content.append(chunk, got);
    }
    CloseHandle(file);
    return content;
}

bool MakeDirectory(const std::string& path) {
    return CreateDirectoryW(LongPath(path).c_str(), nullptr) != 0;
}

// Holds for files and directories alike, since it only asks whether attributes can be had.
bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Exists(const std::string& path) {
    return Exists(LongPath(path));
}

// directory is the full path to search and prefix the same place relative to the start, both with
// a trailing backslash unless prefix is empty. Below "a\", a file "b.txt" is recorded as
// "a\b.txt".
static void ListInto(const std::wstring& directory, const std::string& prefix,
                     std::vector<std::string>& entries) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((directory + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        std::string relative = prefix + Narrow(name);
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            entries.push_back(relative);
            continue;
        }
        entries.push_back(relative + "\\");
        // A link to a directory has been listed with its backslash by now; going into it could
        // leave the tree or run in a circle.
        if (!IsLink(found.dwFileAttributes)) {
            ListInto(directory + name + L"\\", relative + "\\", entries);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

std::vector<std::string> ListTree(const std::string& directory) {
    std::vector<std::string> entries;
    ListInto(LongPath(directory), "", entries);
    // The order in which a search returns entries depends on the file system, so sorting makes two
    // lists comparable.
    std::sort(entries.begin(), entries.end());
    return entries;
}
