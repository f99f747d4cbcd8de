#include "tests/support/hostile_actions.h"

#include "tests/support/scratch.h"

#include <windows.h>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

namespace {

const char HOLD_SHARED[] = "--hold-shared";
const char LET_GO_SLOWLY[] = "--let-go-slowly";
const char SWAP_WORK[] = "--swap-work";
const char SWAP_SUB[] = "--swap-sub";
const char RETARGET_TEMP[] = "--retarget-temp";
const char STAY_IN[] = "--stay-in";
// Far longer than any clean-up pass; a child that waits this long has lost its moment anyway.
const DWORD WAIT_LIMIT_MS = 60000;

// The installer file of the work directory a child was started in.
std::string InstallerHere() {
    return CurrentDirectory() + "\\Install.exe";
}

// Polls until done() holds or the limit passes.
template <typename Done> void WaitFor(Done done) {
    for (DWORD waited = 0; waited < WAIT_LIMIT_MS && !done(); waited += 20) {
        Sleep(20);
    }
}

// Holds the file open without sharing until the clean-up has had its first go: the installer file
// is then gone and the pass cannot have removed the directory past the held file.
HANDLE HoldUntilTheFirstPass(const char* name) {
    HANDLE held = CreateFileA(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    WaitFor([] { return !Exists(InstallerHere()); });
    return held;
}

void SleepSeconds(const char* seconds) {
    Sleep((DWORD)std::atoi(seconds) * 1000);
}

int HoldShared(const char* seconds) {
    HANDLE file = CreateFileA("Install.exe", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    SleepSeconds(seconds);
    CloseHandle(file);
    return 0;
}

// Holds nothing but its current directory, the work directory it was started in.
int StayIn(const char* seconds) {
    SleepSeconds(seconds);
    return 0;
}

std::string SlowlyHeldFile(int number) {
    return "held-" + std::to_string(number) + ".dat";
}

// Whether another process has the file open without letting it be deleted.
bool IsHeldWithoutDeleteSharing(const std::string& path) {
    HANDLE probe =
        CreateFileA(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_SHARING_VIOLATION;
    }
    CloseHandle(probe);
    return false;
}

// The files are held before the current directory leaves the work directory, whose own removal
// this process then does not hold back.
int LetGoSlowly() {
    std::string work = CurrentDirectory() + "\\";
    SetCurrentDirectoryA(Env("SETUP_TEST_CHILD_DIR").c_str());
    std::vector<HANDLE> held;
    for (int number = 0; number < SLOWLY_HELD_FILES; number++) {
        held.push_back(CreateFileA((work + SlowlyHeldFile(number)).c_str(), GENERIC_READ,
                                   FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    }
    WaitFor([&] { return !Exists(work + "Install.exe"); });
    for (HANDLE file : held) {
        Sleep(LET_GO_INTERVAL_MS);
        CloseHandle(file);
    }
    return 0;
}

// The work directory goes away under its name, and a link to the decoy takes its place.
int SwapWork() {
    std::string work = CurrentDirectory();
    CloseHandle(HoldUntilTheFirstPass("1"));
    RunUnixShell("mv " + QuotedUnixPath(work) + " " + QuotedUnixPath(work + "-moved") +
                     " && ln -s " + QuotedUnixPath(Env("SETUP_TEST_DECOY")) + " " +
                     QuotedUnixPath(work),
                 work + "-moved");
    return 0;
}

// While the pass works through the large sibling, "sub" becomes a link to the decoy.
int SwapSub() {
    std::string sub = CurrentDirectory() + "\\sub";
    WaitFor([] { return !Exists(InstallerHere()); });
    RunUnixShell("mv " + QuotedUnixPath(sub) + " " + QuotedUnixPath(sub + "-moved") + " && ln -s " +
                     QuotedUnixPath(Env("SETUP_TEST_DECOY")) + " " + QuotedUnixPath(sub),
                 sub + "-moved");
    return 0;
}

// The temporary path is a link; it is pointed at a directory where a link of the work directory's
// name leads to the decoy.
int RetargetTemp() {
    std::string work = CurrentDirectory();
    std::string name = work.substr(work.find_last_of('\\') + 1);
    std::string parent = Env("SETUP_TEST_DECOY_PARENT");
    CloseHandle(HoldUntilTheFirstPass("1"));
    RunUnixShell("ln -s " + QuotedUnixPath(Env("SETUP_TEST_DECOY")) + " " +
                     QuotedUnixPath(parent + "\\" + name) + " && ln -sfn " +
                     QuotedUnixPath(parent) + " " + QuotedUnixPath(Env("SETUP_TEST_TEMP_LINK")),
                 parent + "\\" + name);
    return 0;
}

void WriteSmall(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written;
    WriteFile(file, "deep", 4, &written, nullptr);
    CloseHandle(file);
}

// Eighteen levels of 24 characters: 432 characters below the work directory.
void MakeDeepTree() {
    wchar_t here[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, here);
    std::wstring path = std::wstring(L"\\\\?\\") + here;
    for (int level = 10; level < 28; level++) {
        path += L"\\deep-directory-level-" + std::to_wstring(level);
        CreateDirectoryW(path.c_str(), nullptr);
    }
    WriteSmall(path + L"\\bottom.txt");
}

// Many subdirectories of one file each beside one another, where a walk that lists a directory
// again after each of them takes time in the square of their number; and a third as many nested
// two deep below one of them.
void MakeWideTree() {
    for (int i = 0; i < WIDE_TREE_DIRECTORIES; i++) {
        std::wstring directory = L"wide-" + std::to_wstring(i);
        CreateDirectoryW(directory.c_str(), nullptr);
        WriteSmall(directory + L"\\file");
    }
    CreateDirectoryW(L"nest", nullptr);
    for (int i = 0; i < WIDE_TREE_DIRECTORIES / 3; i++) {
        std::wstring directory = L"nest\\n-" + std::to_wstring(i);
        CreateDirectoryW(directory.c_str(), nullptr);
        CreateDirectoryW((directory + L"\\inner").c_str(), nullptr);
        WriteSmall(directory + L"\\inner\\file");
    }
}

// A sibling large enough that the pass is still working through it when "sub" is swapped.
void MakeLargeSibling() {
    CreateDirectoryA("big", nullptr);
    for (int i = 0; i < 2000; i++) {
        WriteSmall(L"big\\f" + std::to_wstring(i));
    }
    CreateDirectoryA("sub", nullptr);
    WriteSmall(L"sub\\own.txt");
}

} // namespace

std::string QuotedUnixPath(const std::string& path) {
    std::string quoted = "'";
    quoted += UnixPath(path);
    if (quoted.size() > 2 && quoted.back() == '/') {
        quoted.pop_back();
    }
    quoted += "'";
    return quoted;
}

void RunUnixShell(const std::string& script, const std::string& path, bool appears) {
    // Its effect already there, a script started anyway could act after what the caller does
    // next: a removal of a link not yet made would take the link made just after it.
    if (Exists(path) == appears) {
        return;
    }
    std::string command = "sh -c \"" + script + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA("Z:\\bin\\sh", command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return;
    }
    WaitFor([&] { return Exists(path) == appears; });
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

std::string UnixPath(std::string path) {
    if (path.rfind("Z:", 0) == 0 || path.rfind("z:", 0) == 0) {
        path.erase(0, 2);
    }
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

namespace {

// The children run from a copy of this program outside the work directory: one running from
// Install.exe would hold the clean-up back by that alone.
StartFunction g_start = nullptr;

void StartChild(const std::string& arguments) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string copy =
        Env("SETUP_TEST_CHILD_DIR") + "\\child-" + std::to_string(GetCurrentProcessId()) + ".exe";
    if (CopyFileA(self, copy.c_str(), FALSE)) {
        g_start(copy.c_str(), arguments);
    }
}

// The installer ends only once the child holds the last file, and with it all before it.
void StartLettingGoSlowly() {
    for (int number = 0; number < SLOWLY_HELD_FILES; number++) {
        std::string name = SlowlyHeldFile(number);
        WriteSmall(std::wstring(name.begin(), name.end()));
    }
    StartChild(LET_GO_SLOWLY);
    WaitFor([] { return IsHeldWithoutDeleteSharing(SlowlyHeldFile(SLOWLY_HELD_FILES - 1)); });
}

} // namespace

bool StartHostileAction(const std::string& action, StartFunction start) {
    g_start = start;
    if (action.rfind("hold-shared=", 0) == 0) {
        StartChild(std::string(HOLD_SHARED) + " " + action.substr(12));
    } else if (action.rfind("stay-in=", 0) == 0) {
        StartChild(std::string(STAY_IN) + " " + action.substr(8));
    } else if (action == "let-go-slowly") {
        StartLettingGoSlowly();
    } else if (action == "deep-tree") {
        MakeDeepTree();
    } else if (action == "wide-tree") {
        MakeWideTree();
    } else if (action == "swap-work") {
        StartChild(SWAP_WORK);
    } else if (action == "swap-sub") {
        MakeLargeSibling();
        StartChild(SWAP_SUB);
    } else if (action == "retarget-temp") {
        StartChild(RETARGET_TEMP);
    } else {
        return false;
    }
    return true;
}

bool IsHostileChild(const std::string& firstArgument) {
    return firstArgument == HOLD_SHARED || firstArgument == LET_GO_SLOWLY ||
           firstArgument == SWAP_WORK || firstArgument == SWAP_SUB ||
           firstArgument == RETARGET_TEMP || firstArgument == STAY_IN;
}

int RunHostileChild(int argc, char** argv) {
    std::string kind = argv[1];
    if (kind == HOLD_SHARED) {
        return argc > 2 ? HoldShared(argv[2]) : 1;
    }
    if (kind == STAY_IN) {
        return argc > 2 ? StayIn(argv[2]) : 1;
    }
    if (kind == LET_GO_SLOWLY) {
        return LetGoSlowly();
    }
    if (kind == SWAP_WORK) {
        return SwapWork();
    }
    if (kind == SWAP_SUB) {
        return SwapSub();
    }
    return RetargetTemp();
}
