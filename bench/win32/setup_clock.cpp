// The driver of the setup benchmark. It runs the given setups round-robin, each round starting one
// further along the list: it reads the performance counter just before it creates a setup's
// process, the setup's installer reads it at its start (clock_installer, through the file named
// by SETUP_BENCH_CLOCK), and the driver reads it again when the setup has ended. The first
// WARMUP rounds are not reported; every other run prints one line:
//
//   run SETUP ROUND TO_INSTALLER_MS TOTAL_MS
//
// setup_clock CLOCKFILE WARMUP ROUNDS SETUP...
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Timing {
    double toInstaller;
    double total;
};

double Milliseconds(LONGLONG ticks) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(ticks) / static_cast<double>(frequency.QuadPart);
}

bool ReadClock(const char* path, LONGLONG& ticks) {
    FILE* in = std::fopen(path, "r");
    if (in == nullptr) {
        return false;
    }
    long long value = 0;
    const bool read = std::fscanf(in, "%lld", &value) == 1;
    std::fclose(in);
    ticks = value;
    return read;
}

bool RunOnce(const char* clockFile, const std::string& setup, Timing& timing) {
    DeleteFileA(clockFile);
    std::string command = "\"" + setup + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return false;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    QueryPerformanceCounter(&end);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    LONGLONG installerStart = 0;
    if (!ReadClock(clockFile, installerStart)) {
        return false;
    }
    timing.toInstaller = Milliseconds(installerStart - start.QuadPart);
    timing.total = Milliseconds(end.QuadPart - start.QuadPart);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: setup_clock CLOCKFILE WARMUP ROUNDS SETUP...\n");
        return 2;
    }
    const char* clockFile = argv[1];
    const int warmup = std::atoi(argv[2]);
    const int rounds = std::atoi(argv[3]);
    const std::vector<std::string> setups(argv + 4, argv + argc);
    SetEnvironmentVariableA("SETUP_BENCH_CLOCK", clockFile);
    for (int round = 0; round < warmup + rounds; ++round) {
        for (size_t i = 0; i < setups.size(); ++i) {
            const std::string& setup = setups[(i + round) % setups.size()];
            Timing timing;
            if (!RunOnce(clockFile, setup, timing)) {
                std::fprintf(stderr, "%s: did not start its installer\n", setup.c_str());
                return 1;
            }
            if (round >= warmup) {
                std::printf("run %s %d %.2f %.2f\n", setup.c_str(), round - warmup,
                            timing.toInstaller, timing.total);
            }
        }
    }
    return 0;
}
