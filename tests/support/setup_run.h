#pragma once
// Running a setup image the way a user would, but with a temporary directory of the test's own,
// and reading back what the test installer reported.
#include "tests/support/installer_report.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct SetupRun {
    bool started = false;
    unsigned long exitCode = 0;
    unsigned long milliseconds = 0; // from its release to its end
    unsigned long endedAtTick = 0;  // GetTickCount when it had ended
};

struct TreeEntry {
    bool directory = false;
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
    unsigned long attributes = 0;
    bool operator==(const TreeEntry&) const = default;
};
using TreeSnapshot = std::map<std::string, TreeEntry>; // relative path -> entry

// The environment variable that names a directory the test program was given, with its trailing
// backslash; fails the calling test when it is missing.
std::string TestDirectoryFromEnvironment(const char* variable);

// The places the test runner names: the test's scratch space, a built setup image by name, and
// an input of the payload the images were built of.
std::string Scratch();
std::string Image(const std::string& name);
std::string Payload(const std::string& name);

// A fresh, empty directory scratchRoot\name\ (removed first if it exists).
std::string FreshDirectory(const std::string& scratchRoot, const std::string& name);

// FreshDirectory holding what other programs left in a shared temporary directory: a file, a
// name of the launcher's own pattern, and a directory with an installer of its own.
std::string TempWithForeignEntries(const std::string& scratchRoot, const std::string& name);

// A setup started suspended, so that several can be let go at the same moment.
struct StartedSetup {
    void* process = nullptr; // null when it could not be started
    void* thread = nullptr;
    std::wstring image;
    unsigned long releasedAtTick = 0;
};

// Starts image suspended with commandTail after its name, its own environment block in UTF-16 (so
// that any character of tempDirectory survives): TEMP and TMP set to tempDirectory, the other
// variables as given plus this process's own.
StartedSetup StartSetupImage(const std::wstring& image, const std::wstring& tempDirectory,
                             const std::map<std::string, std::string>& variables,
                             const std::string& commandTail = "");
// The same with a tail of any characters, passed as it stands.
StartedSetup StartSetupImage(const std::wstring& image, const std::wstring& tempDirectory,
                             const std::map<std::string, std::string>& variables,
                             const std::wstring& commandTail);

// Lets a started setup run.
void ReleaseSetupImage(StartedSetup& setup);

// How long a setup may run before the test takes it for hung.
constexpr unsigned long SETUP_RUN_LIMIT_MS = 120000;

// The longest that a setup with nothing to do may take from its release to its end: loading its
// libraries and ending under Wine, which a loaded machine stretches from a tenth of a second to
// over seven seconds (seen on two cores shared with busy loops), and none of the clean-up's ten
// one-second passes that end a tree which will not go.
constexpr unsigned long NOTHING_TO_DO_MS = 9500;

// Waits up to timeoutMs for a released setup to end (a failure of the calling test when it does
// not; it is then ended); its time counts from its release. whileRunning, when given, is called
// every few milliseconds meanwhile.
SetupRun FinishSetupImage(StartedSetup& setup, unsigned long timeoutMs = SETUP_RUN_LIMIT_MS,
                          const std::function<void()>& whileRunning = {});

// StartSetupImage, ReleaseSetupImage and FinishSetupImage in one.
SetupRun RunSetupImage(const std::wstring& image, const std::wstring& tempDirectory,
                       const std::map<std::string, std::string>& variables,
                       const std::string& commandTail = "",
                       unsigned long timeoutMs = SETUP_RUN_LIMIT_MS);
SetupRun RunSetupImage(const std::string& image, const std::string& tempDirectory,
                       const std::map<std::string, std::string>& variables,
                       const std::string& commandTail = "",
                       unsigned long timeoutMs = SETUP_RUN_LIMIT_MS);
SetupRun RunSetupImage(const std::wstring& image, const std::wstring& tempDirectory,
                       const std::map<std::string, std::string>& variables,
                       const std::wstring& commandTail,
                       unsigned long timeoutMs = SETUP_RUN_LIMIT_MS);

// Every file and directory below root (not root itself), recursively.
TreeSnapshot SnapshotTree(const std::string& root);

// Names (not paths) directly inside directory, "." and ".." left out.
std::vector<std::string> ListDirectory(const std::string& directory);
