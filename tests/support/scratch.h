#pragma once
// Directories and files that the Win32 tests make for themselves: under the test program's own
// build directory (or a named place in the test prefix's drive C:), never the user's temporary
// directory, and removed again at the end.
#include "platform/win32.h"

#include <optional>
#include <string>
#include <vector>

// The directory of the running test program, with its trailing backslash.
std::string ModuleDirectory();

// The process's current directory, in the form of WithoutTrailingBackslash.
std::string CurrentDirectory();

// path without its trailing backslash unless it is a drive root, as directories are reported.
std::string WithoutTrailingBackslash(const std::string& path);

// Deletes the file or the directory tree at path (with or without its trailing backslash),
// clearing attributes on the way. Links are left alone, also inside the tree: Wine acts on the
// target of a link to a directory.
void RemoveTree(const std::string& path);

// A fresh, empty directory at path (ending in "\"), whatever stood there before; removed with
// all its content when the object goes. Links inside are left alone.
class ScratchDirectory {
  public:
    explicit ScratchDirectory(std::string path);
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// A file the test places outside a scratch directory; deleted when the object goes.
class ScratchFile {
  public:
    explicit ScratchFile(std::string path) : path_(std::move(path)) {}
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// text in the wide form, converted by the system's ANSI code page.
std::wstring Wide(const std::string& text);

// text in the ANSI code page, with its default character where the code page has none.
std::string Narrow(const std::wstring& text);

// The form of a full path that the wide interface takes at any length.
std::wstring LongPath(const std::string& path);

// Creates (or replaces) the file with exactly content. False when it cannot.
bool WriteWholeFile(const std::wstring& path, const std::string& content);
bool WriteWholeFile(const std::string& path, const std::string& content);

std::optional<std::string> ReadWholeFile(const std::string& path);

bool MakeDirectory(const std::string& path);
bool Exists(const std::wstring& path);
bool Exists(const std::string& path);

// Every entry below directory (with its trailing backslash) as a path relative to it,
// directories ending in "\", sorted. Links are listed, not entered.
std::vector<std::string> ListTree(const std::string& directory);
