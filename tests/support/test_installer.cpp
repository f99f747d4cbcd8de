// Stands in for a real installer in end-to-end runs. It reports what it finds where the launcher
// started it, optionally misbehaves the way real installers do, and exits with a chosen code.
//
// Environment:
//   SETUP_TEST_REPORT     file to write the report to, after the actions (lines "cwd ...",
//                         "cmdline ...", "file NAME SIZE CRC32", "dir NAME", "ended TICK")
//   SETUP_TEST_EXIT_CODE  exit code, any 32-bit number in C notation (default 0)
//   SETUP_TEST_COMMAND_LINE  file to write this process's GetCommandLineW to, in UTF-16LE
//   SETUP_TEST_ACTIONS    comma-separated: hold-open (a child keeps Install.exe open ~3 s after
//                         this process ends, and writes to SETUP_TEST_HOLD_REPORT
//                         "released TICK", GetTickCount as it lets go), delete-self, truncate-self,
//                         make-tree (read-only files in nested directories), link-decoy=DIR (a
//                         symbolic link "decoy" to DIR), best-fit-names (names that the ANSI code
//                         page's best-fit mapping turns into steps out of this directory),
//                         hardlink=FILE (a second name "hardlink" for FILE), relaunch (start a copy
//                         of Install.exe and exit at once; the copy reports after 1.5 s, instead of
//                         this process), watch-handle (a child writes to SETUP_TEST_WATCH_REPORT
//                         whether a handle still kept this process a minute after it ended: "kept",
//                         or "released" as soon as none does), relaunch-uninstaller (as relaunch,
//                         but the copy runs from UnInstall.exe), hold-shared=SECONDS (a child keeps
//                         Install.exe open with delete sharing that long after this process ends),
//                         let-go-slowly (a child lets go of held files one at a time),
//                         stay-in=SECONDS (a child stays in the work directory that long),
//                         deep-tree (a tree more than 400 characters deep), swap-work=DECOY,
//                         swap-sub=DECOY, retarget-temp=LINK (hostile swaps by a child,
//                         hostile_actions.cpp)
#include "tests/support/file_checksum.h"
#include "tests/support/hostile_actions.h"

#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

static std::string CurrentDirectory() {
    char buffer[MAX_PATH];
    DWORD n = GetCurrentDirectoryA(MAX_PATH, buffer);
    return std::string(buffer, n);
}

static std::wstring CurrentDirectoryW() {
    wchar_t buffer[MAX_PATH];
    DWORD n = GetCurrentDirectoryW(MAX_PATH, buffer);
    return std::wstring(buffer, n);
}

static void WriteReport(const std::string& path) {
    std::vector<std::string> lines;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA("*", &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string name = entry.cFileName;
            if (name == "." || name == "..") {
                continue;
            }
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                lines.push_back("dir " + name);
                continue;
            }
            FileChecksum sum = ChecksumFile(name);
            char line[400];
            std::snprintf(line, sizeof line, "file %s %lu %08lX", name.c_str(),
                          (unsigned long)sum.size, (unsigned long)sum.crc32);
            lines.push_back(line);
        } while (FindNextFileA(search, &entry));
        FindClose(search);
    }
    std::sort(lines.begin(), lines.end());
    FILE* out = std::fopen(path.c_str(), "w");
    if (out == nullptr) {
        return;
    }
    std::fprintf(out, "cwd %s\ncmdline %s\n", CurrentDirectory().c_str(), GetCommandLineA());
    for (const std::string& line : lines) {
        std::fprintf(out, "%s\n", line.c_str());
    }
    std::fprintf(out, "ended %lu\n", (unsigned long)GetTickCount());
    std::fclose(out);
}

static unsigned long ChosenExitCode() {
    return std::strtoul(Env("SETUP_TEST_EXIT_CODE").c_str(), nullptr, 0);
}

static void WriteCommandLine(const std::string& path) {
    const wchar_t* line = GetCommandLineW();
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written;
    WriteFile(file, line, DWORD(wcslen(line) * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
}

// Starts the program file `program` with `arguments`, without waiting for it.
static void StartProgram(const char* program, const std::string& arguments) {
    std::string command = std::string("\"") + program + "\" " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (CreateProcessA(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

// Starts this program's own file again with `arguments`, without waiting for it.
static void StartSelf(const std::string& arguments) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    StartProgram(self, arguments);
}

// A child of this program that holds Install.exe open, without sharing, for a few seconds.
static void StartHolder() {
    SetEnvironmentVariableA("SETUP_TEST_REPORT", nullptr);
    StartSelf("--hold-open");
    Sleep(300); // let the child open the file before this process ends
}

// The tick is taken before the file is let go, so no clean-up can have taken it earlier; this
// process, running from the file, keeps it a little longer.
static int HoldOpen() {
    HANDLE file = CreateFileA("Install.exe", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    Sleep(3000);
    unsigned long releasedAt = GetTickCount();
    FILE* out = std::fopen(Env("SETUP_TEST_HOLD_REPORT").c_str(), "w");
    if (out != nullptr) {
        std::fprintf(out, "released %lu\n", releasedAt);
        std::fclose(out);
    }
    CloseHandle(file);
    return 0;
}

// A child of this program that watches this process end.
static void StartWatcher() {
    StartSelf("--watch " + std::to_string(GetCurrentProcessId()));
    Sleep(300); // let the child open this process before it ends
}

// Whether some handle still keeps the ended process. It can be opened by its id only while one
// does; one that has since given its id to a new process shows as running, not with the watched
// exit code.
static bool StillKept(DWORD id) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    DWORD code = STILL_ACTIVE;
    bool kept =
        process != nullptr && GetExitCodeProcess(process, &code) && code == ChosenExitCode();
    if (process != nullptr) {
        CloseHandle(process);
    }
    return kept;
}

// The launcher reads the exit code as soon as the process has ended; how soon that is on a busy
// machine is not its to say, so the watch goes on until a deadline far beyond it.
static int Watch(DWORD parent) {
    HANDLE watched = OpenProcess(SYNCHRONIZE, FALSE, parent);
    WaitForSingleObject(watched, 30000);
    CloseHandle(watched);
    const DWORD WATCH_MS = 60000;
    DWORD began = GetTickCount();
    bool kept = StillKept(parent);
    while (kept && GetTickCount() - began < WATCH_MS) {
        Sleep(50);
        kept = StillKept(parent);
    }
    FILE* out = std::fopen(Env("SETUP_TEST_WATCH_REPORT").c_str(), "w");
    if (out != nullptr) {
        std::fputs(kept ? "kept" : "released", out);
        std::fclose(out);
    }
    return 0;
}

// A running executable cannot be deleted or truncated, but it can be renamed away.
static void MoveSelfAway(bool leaveEmptyFile) {
    MoveFileA("Install.exe", "moved-installer.bin");
    if (leaveEmptyFile) {
        CloseHandle(CreateFileA("Install.exe", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    }
}

static void WriteSmallFile(const char* path, DWORD attributes) {
    HANDLE file =
        CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written;
    WriteFile(file, "data", 4, &written, nullptr);
    CloseHandle(file);
    SetFileAttributesA(path, attributes);
}

static void MakeTree() {
    CreateDirectoryA("tree", nullptr);
    CreateDirectoryA("tree\\inner", nullptr);
    CreateDirectoryA("tree\\inner\\deepest", nullptr);
    WriteSmallFile("tree\\readonly.txt", FILE_ATTRIBUTE_READONLY);
    WriteSmallFile("tree\\inner\\hidden.dat", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    WriteSmallFile("tree\\inner\\deepest\\readonly.bin", FILE_ATTRIBUTE_READONLY);
    WriteSmallFile("readonly-top.txt", FILE_ATTRIBUTE_READONLY);
}

// A directory link named "decoy" here, pointing at target. Wine keeps links as Unix symbolic links
// and its CreateSymbolicLinkA reports success without making one, so under Wine the link comes
// from the Unix ln, which Wine can start like any program; elsewhere the system call makes it.
static void LinkDecoy(const std::string& target) {
    std::string command =
        "ln -s \"" + UnixPath(target) + "\" \"" + UnixPath(CurrentDirectory() + "\\decoy") + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA("Z:\\bin\\ln", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        CreateSymbolicLinkA("decoy", target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY);
        return;
    }
    // The handle of a Unix process tells nothing about its end, so wait for the link itself, as
    // long as a busy machine may take to start the program.
    const DWORD LINK_WAIT_MS = 60000;
    DWORD began = GetTickCount();
    while (GetFileAttributesA("decoy") == INVALID_FILE_ATTRIBUTES &&
           GetTickCount() - began < LINK_WAIT_MS) {
        Sleep(50);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// Each of these names, read through the ANSI code page with best-fit mapping, points two levels up
// or at a wildcard: U+FF3C and U+FF0F become a backslash and a slash, U+2215 a slash, U+FF0A an
// asterisk, U+FF0E a full stop and U+0141 an "L". The end-to-end test puts its decoys where they
// point. Names ending in a space or a dot are shortened by the system's path rules.
static const wchar_t* const BEST_FIT_FILES[] = {
    L"..\uFF3C..\uFF3Cvictim.txt",
    L"..\uFF0F..\uFF0Fslash.txt",
    L"..\u2215..\u2215division.txt",
    L"\uFF0E\uFF0E\uFF3C\uFF0E\uFF0E\uFF3Cdots.txt",
    L"..\uFF3C..\uFF3C\u0141ost.txt",
    L"..\uFF3C..\uFF3C\uFF0A",
    L"\uFF0E\uFF0E",
    L"trailing.",
};
static const wchar_t* const BEST_FIT_DIRECTORIES[] = {
    L"..\uFF3C..\uFF3Cvictimdir",
    L"\uFF0A",
    L".. ",
};

// A name in the current directory, in the form the system takes exactly as spelled.
static std::wstring Here(const std::wstring& name) {
    return L"\\\\?\\" + CurrentDirectoryW() + L"\\" + name;
}

static void WriteWideFile(const std::wstring& name) {
    HANDLE file = CreateFileW(Here(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written;
    WriteFile(file, "best fit", 8, &written, nullptr);
    CloseHandle(file);
}

static void MakeBestFitNames() {
    for (const wchar_t* name : BEST_FIT_FILES) {
        WriteWideFile(name);
    }
    for (const wchar_t* name : BEST_FIT_DIRECTORIES) {
        CreateDirectoryW(Here(name).c_str(), nullptr);
        WriteWideFile(std::wstring(name) + L"\\inner.txt");
    }
}

// A copy of this installer, started from the same file, that outlives this process.
static void Relaunch() {
    StartSelf("--relaunched");
}

// Runs the actions; false when another process reports instead of this one.
static bool RunActions(const std::string& actions) {
    size_t start = 0;
    while (start <= actions.size()) {
        size_t end = actions.find(',', start);
        std::string action = actions.substr(start, end == std::string::npos ? end : end - start);
        if (action == "hold-open") {
            StartHolder();
        } else if (action == "delete-self") {
            MoveSelfAway(false);
        } else if (action == "truncate-self") {
            MoveSelfAway(true);
        } else if (action == "make-tree") {
            MakeTree();
        } else if (action.rfind("link-decoy=", 0) == 0) {
            LinkDecoy(action.substr(11));
        } else if (action == "watch-handle") {
            StartWatcher();
        } else if (action == "best-fit-names") {
            MakeBestFitNames();
        } else if (action.rfind("hardlink=", 0) == 0) {
            CreateHardLinkA("hardlink", action.substr(9).c_str(), nullptr);
        } else if (action == "relaunch") {
            Relaunch();
            return false;
        } else if (action == "relaunch-uninstaller") {
            StartProgram("UnInstall.exe", "--relaunched");
            return false;
        } else if (StartHostileAction(action, StartProgram)) {
            Sleep(300); // let the child take hold before this process ends
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return true;
}

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--hold-open") {
        return HoldOpen();
    }
    if (argc > 2 && std::string(argv[1]) == "--watch") {
        return Watch((DWORD)std::stoul(argv[2]));
    }
    if (argc > 1 && IsHostileChild(argv[1])) {
        return RunHostileChild(argc, argv);
    }
    bool relaunched = argc > 1 && std::string(argv[1]) == "--relaunched";
    if (relaunched) {
        Sleep(1500); // long enough for a clean-up that does not wait to have taken the payload
    } else if (!RunActions(Env("SETUP_TEST_ACTIONS"))) {
        return 0;
    }
    std::string commandLine = Env("SETUP_TEST_COMMAND_LINE");
    if (!commandLine.empty()) {
        WriteCommandLine(commandLine);
    }
    std::string report = Env("SETUP_TEST_REPORT");
    if (!report.empty()) {
        WriteReport(report);
    }
    // ExitProcess rather than a return from main, so that all 32 bits of the code arrive unchanged.
    ExitProcess(ChosenExitCode());
}
