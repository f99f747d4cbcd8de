// Runs one setup and watches its memory from outside: the peak of its private bytes and of its
// working set as the system counts them, and the size of its mapped image, with its run time and
// exit code. For the soak runs of scripts/soak.sh; not part of the tests.
//
// Usage: setup_monitor SETUP.EXE TEMPDIR REPORT   (prints one line of key=value figures)
#include "tests/support/scratch.h"
#include "tests/support/setup_run.h"

#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <psapi.h>
#include <string>

static const DWORD SAMPLE_MS = 10;

// Bytes of address space that the executable's own image takes (0 until the process has loaded).
static SIZE_T ImageBytes(HANDLE process) {
    HMODULE executable;
    DWORD needed = 0;
    MODULEINFO info = {};
    if (!EnumProcessModules(process, &executable, sizeof executable, &needed) || needed == 0 ||
        !GetModuleInformation(process, executable, &info, sizeof info)) {
        return 0;
    }
    return info.SizeOfImage;
}

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: setup_monitor SETUP.EXE TEMPDIR REPORT\n");
        return 2;
    }
    StartedSetup setup =
        StartSetupImage(argv[1], argv[2], {{"SETUP_TEST_REPORT", Narrow(argv[3])}});
    if (setup.process == nullptr) {
        std::fprintf(stderr, "cannot start the setup\n");
        return 1;
    }
    HANDLE process = setup.process;
    SIZE_T peakPrivate = 0, peakWorkingSet = 0, peakImage = 0;
    ReleaseSetupImage(setup);
    DWORD began = GetTickCount();
    do {
        PROCESS_MEMORY_COUNTERS_EX counters = {};
        counters.cb = sizeof counters;
        if (GetProcessMemoryInfo(process, (PROCESS_MEMORY_COUNTERS*)&counters, sizeof counters)) {
            peakPrivate = std::max(peakPrivate, counters.PeakPagefileUsage);
            peakWorkingSet = std::max(peakWorkingSet, counters.PeakWorkingSetSize);
        }
        peakImage = std::max(peakImage, ImageBytes(process));
    } while (WaitForSingleObject(process, SAMPLE_MS) == WAIT_TIMEOUT);
    DWORD elapsed = GetTickCount() - began;
    DWORD exitCode = 0;
    GetExitCodeProcess(process, &exitCode);
    std::printf("ms=%lu exit_code=%lu peak_private=%lu peak_working_set=%lu image=%lu\n",
                (unsigned long)elapsed, (unsigned long)exitCode, (unsigned long)peakPrivate,
                (unsigned long)peakWorkingSet, (unsigned long)peakImage);
    return 0;
}
