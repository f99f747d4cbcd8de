// Started through the shell by the launcher tests. Writes where and how it was started to the file
// that SERVICES_LAUNCH_REPORT names, then works through its parameters, in pairs:
//   wait EVENT   waits (at most a minute) until the named event is set
//   sleep MS     pauses
//   exit CODE    the exit code (0 when none is named)
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static const char REPORT_VARIABLE[] = "SERVICES_LAUNCH_REPORT";
static const DWORD LONGEST_WAIT_MS = 60000;

// The show state the starter asked for, or -1 when it asked for none.
static int RequestedShowState() {
    STARTUPINFOA startup;
    GetStartupInfoA(&startup);
    return (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1;
}

static void WriteReport() {
    char reportPath[MAX_PATH];
    DWORD length = GetEnvironmentVariableA(REPORT_VARIABLE, reportPath, sizeof reportPath);
    if (length == 0 || length >= sizeof reportPath) {
        return;
    }
    char directory[MAX_PATH];
    GetCurrentDirectoryA(sizeof directory, directory);
    FILE* report = std::fopen(reportPath, "wb");
    if (report == nullptr) {
        return;
    }
    std::fprintf(report, "directory=%s\ncommand=%s\nshow=%d\n", directory, GetCommandLineA(),
                 RequestedShowState());
    std::fclose(report);
}

static void WaitForEvent(const char* name) {
    HANDLE event = OpenEventA(SYNCHRONIZE, FALSE, name);
    if (event == nullptr) {
        return;
    }
    WaitForSingleObject(event, LONGEST_WAIT_MS);
    CloseHandle(event);
}

int main(int argc, char** argv) {
    WriteReport();
    int exitCode = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        const char* value = argv[i + 1];
        if (std::strcmp(argv[i], "wait") == 0) {
            WaitForEvent(value);
        } else if (std::strcmp(argv[i], "sleep") == 0) {
            Sleep((DWORD)std::atoi(value));
        } else if (std::strcmp(argv[i], "exit") == 0) {
            exitCode = std::atoi(value);
        }
    }
    return exitCode;
}
