/*
 * Runs setup images under a controlled environment and records what they leave behind. A run has
 * three steps in fixed order: StartSetupImage creates the process suspended, ReleaseSetupImage
 * notes the time and lets it go, and FinishSetupImage waits, collects the result and closes the
 * handles. They share the StartedSetup, whose null handles make the later steps do nothing;
 * RunSetupImage chains all three. The directory helpers prepare the places a run works in, and
 * SnapshotTree captures a tree's attributes, sizes and checksums for comparison.
 */
#include "tests/support/setup_run.h"

#include "tests/support/file_checksum.h"
#include "tests/support/scratch.h"

#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <gtest/gtest.h>

std::string TestDirectoryFromEnvironment(const char* variable) {
    const char* value = std::getenv(variable);
    // An unset variable is recorded as a test failure, but execution goes on and the result is an
    // empty string.
    EXPECT_NE(value, nullptr) << variable << " is not set";
    std::string directory = value ? value : "";
    // The added backslash lets callers append a name directly, as Image and Payload do.
    if (!directory.empty() && directory.back() != '\\') {
        directory += '\\';
    }
    return directory;
}

std::string Scratch() {
    return TestDirectoryFromEnvironment("SETUP_TEST_SCRATCH");
}

std::string Image(const std::string& name) {
    return TestDirectoryFromEnvironment("SETUP_TEST_IMAGES") + name + ".exe";
}

std::string Payload(const std::string& name) {
    return TestDirectoryFromEnvironment("SETUP_TEST_PAYLOAD") + name;
}

// Creates path and every missing directory above it.
static void MakeDirectories(const std::string& path) {
    // The search starts at 3 to pass over the drive root. For "C:\a\b" it finds the backslash at 4
    // and creates "C:\a"; the call after the loop creates the whole path. Calls for directories
    // that exist already fail harmlessly.
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1)) {
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    }
    CreateDirectoryA(path.c_str(), nullptr);
}

std::string FreshDirectory(const std::string& scratchRoot, const std::string& name) {
    std::string path = scratchRoot + name;
    // The old tree goes first, so nothing from an earlier run can show up in this one.
    RemoveTree(path);
    MakeDirectories(path);
    return path + "\\";
}

// The entries include a name in the style of a temporary directory and an Install.exe one level
// down, so a clean-up that matches by name too broadly would show.
std::string TempWithForeignEntries(const std::string& scratchRoot, const std::string& name) {
    std::string temp = FreshDirectory(scratchRoot, name);
    WriteWholeFile(temp + "keep.txt", "belongs to someone else");
    WriteWholeFile(temp + "~ST0001.tmp", "another setup's name");
    CreateDirectoryA((temp + "other").c_str(), nullptr);
    WriteWholeFile(temp + "other\\Install.exe", "another installer");
    return temp;
}

// Windows environment names ignore case, so both sides are brought to upper case before they are
// compared.
static std::wstring Upper(std::wstring text) {
    for (auto& c : text) {
        c = (wchar_t)towupper(c);
    }
    return text;
}

static bool IsOverridden(const std::wstring& entry,
                         const std::map<std::string, std::string>& variables) {
    // Compares only the part before the equals sign: "Path=C:\x" is looked up as "PATH".
    std::wstring name = Upper(entry.substr(0, entry.find(L'=')));
    if (name == L"TEMP" || name == L"TMP") {
        return true;
    }
    for (const auto& [key, value] : variables) {
        if (Upper(Wide(key)) == name) {
            return true;
        }
    }
    return false;
}

// Builds the block that CreateProcessW expects: "NAME=value" strings, each with its own
// terminator, and one more terminator at the end. The process's own variables come first, less
// those that are replaced, so that a replaced name does not appear twice with different values.
static std::wstring EnvironmentBlock(const std::wstring& tempDirectory,
                                     const std::map<std::string, std::string>& variables) {
    std::wstring block;
    wchar_t* own = GetEnvironmentStringsW();
    // Each step passes one string and its terminator; the empty string at the end of the block
    // stops the loop.
    for (const wchar_t* p = own; *p != 0; p += wcslen(p) + 1) {
        std::wstring entry = p;
        // Entries starting with an equals sign are the system's hidden ones, such as the current
        // directory of each drive, and are not handed on.
        if (entry[0] != L'=' && !IsOverridden(entry, variables)) {
            block += entry + L'\0';
        }
    }
    FreeEnvironmentStringsW(own);
    // Both names are set because the system's lookup of the temporary path tries TMP before TEMP.
    block += L"TEMP=" + tempDirectory + L'\0';
    block += L"TMP=" + tempDirectory + L'\0';
    for (const auto& [key, value] : variables) {
        block += Wide(key) + L"=" + Wide(value) + L'\0';
    }
    block += L'\0';
    return block;
}

StartedSetup StartSetupImage(const std::wstring& image, const std::wstring& tempDirectory,
                             const std::map<std::string, std::string>& variables,
                             const std::string& commandTail) {
    return StartSetupImage(image, tempDirectory, variables, Wide(commandTail));
}

StartedSetup StartSetupImage(const std::wstring& image, const std::wstring& tempDirectory,
                             const std::map<std::string, std::string>& variables,
                             const std::wstring& commandTail) {
    StartedSetup setup;
    setup.image = image;
    std::wstring environment = EnvironmentBlock(tempDirectory, variables);
    // The quotes keep an image path with spaces together as the first argument. An empty tail adds
    // nothing, not even a space.
    std::wstring command = L"\"" + image + L"\"" + (commandTail.empty() ? L"" : L" " + commandTail);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    // Suspended, the process runs none of its code until ReleaseSetupImage, so a caller can act in
    // between. The Unicode flag is required because the block is wide, and the command line is
    // passed as a writable buffer because the call may modify it.
    if (!CreateProcessW(image.c_str(), command.data(), nullptr, nullptr, FALSE,
                        CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr,
                        &startup, &process)) {
        return setup;
    }
    setup.process = process.hProcess;
    setup.thread = process.hThread;
    return setup;
}

void ReleaseSetupImage(StartedSetup& setup) {
    if (setup.thread == nullptr) {
        return;
    }
    // The time is taken before the thread resumes, so the measured run includes the setup's very
    // first work.
    setup.releasedAtTick = GetTickCount();
    ResumeThread(setup.thread);
}

// Waits for process for up to timeoutMs, calling whileRunning every few milliseconds; true when
// it has ended.
static bool WaitForEnd(HANDLE process, unsigned long timeoutMs,
                       const std::function<void()>& whileRunning) {
    // With no callback, a single wait for the full time is enough; otherwise the wait is cut into
    // slices of 5 ms.
    if (!whileRunning) {
        return WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0;
    }
    const DWORD began = GetTickCount();
    DWORD state;
    while ((state = WaitForSingleObject(process, 5)) == WAIT_TIMEOUT) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
        // gives 32. The limit is checked only between callbacks, so a slow callback can overrun
        // it.
        if (GetTickCount() - began >= timeoutMs) {
            return false;
        }
        whileRunning();
    }
    return state == WAIT_OBJECT_0;
}

// The setup must have been released first; one still suspended would simply use up the timeout and
// be terminated.
SetupRun FinishSetupImage(StartedSetup& setup, unsigned long timeoutMs,
                          const std::function<void()>& whileRunning) {
    SetupRun run;
    if (setup.process == nullptr) {
        return run;
    }
    run.started = true;
    if (!WaitForEnd(setup.process, timeoutMs, whileRunning)) {
        TerminateProcess(setup.process, 99);
        // TerminateProcess only requests the end, so this wait makes sure that the process is gone
        // before its exit code is read.
        WaitForSingleObject(setup.process, INFINITE);
        ADD_FAILURE() << Narrow(setup.image) << " did not end within " << timeoutMs << " ms";
    }
    run.endedAtTick = GetTickCount();
    run.milliseconds = run.endedAtTick - setup.releasedAtTick;
    // The exit code is read through the process handle and so has to be fetched before that is
    // closed.
    GetExitCodeProcess(setup.process, &run.exitCode);
    CloseHandle(setup.thread);
    CloseHandle(setup.process);
    // Cleared handles turn a second finish or a late release into a no-op instead of using closed
    // handles.
    setup.process = setup.thread = nullptr;
    return run;
}

SetupRun RunSetupImage(const std::wstring& image, const std::wstring& tempDirectory,
                       const std::map<std::string, std::string>& variables,
                       const std::string& commandTail, unsigned long timeoutMs) {
    return RunSetupImage(image, tempDirectory, variables, Wide(commandTail), timeoutMs);
}

// A failed start needs no check here, since both following steps return early on null handles.
SetupRun RunSetupImage(const std::wstring& image, const std::wstring& tempDirectory,
                       const std::map<std::string, std::string>& variables,
                       const std::wstring& commandTail, unsigned long timeoutMs) {
    StartedSetup setup = StartSetupImage(image, tempDirectory, variables, commandTail);
    ReleaseSetupImage(setup);
    return FinishSetupImage(setup, timeoutMs);
}

SetupRun RunSetupImage(const std::string& image, const std::string& tempDirectory,
                       const std::map<std::string, std::string>& variables,
                       const std::string& commandTail, unsigned long timeoutMs) {
    return RunSetupImage(Wide(image), Wide(tempDirectory), variables, commandTail, timeoutMs);
}

// directory must not be empty, as its last character is inspected. A directory that cannot be
// searched gives an empty list, and names come in the order of the search.
std::vector<std::string> ListDirectory(const std::string& directory) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    std::string pattern = directory + (directory.back() == '\\' ? "*" : "\\*");
    HANDLE search = FindFirstFileA(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        std::string name = entry.cFileName;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return names;
}

static void SnapshotInto(const std::string& root, const std::string& relative, TreeSnapshot& out) {
    // relative is either empty or ends in a backslash: root "C:\t" with relative "a\" gives
    // "C:\t\a\", and a file there is stored under the key "a\b.txt".
    std::string base = root + (root.back() == '\\' ? "" : "\\") + relative;
    for (const std::string& name : ListDirectory(base)) {
        std::string rel = relative + name;
        std::string full = base + name;
        TreeEntry entry;
        entry.attributes = GetFileAttributesA(full.c_str());
        entry.directory = (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (entry.directory) {
            // The directory gets an entry of its own, so that an empty one shows in the snapshot
            // too; its key has no trailing backslash.
            out[rel] = entry;
            SnapshotInto(root, rel + "\\", out);
            continue;
        }
        FileChecksum sum = ChecksumFile(full);
        entry.size = sum.size;
        entry.crc32 = sum.crc32;
        out[rel] = entry;
    }
}

TreeSnapshot SnapshotTree(const std::string& root) {
    TreeSnapshot snapshot;
    SnapshotInto(root, "", snapshot);
    return snapshot;
}
