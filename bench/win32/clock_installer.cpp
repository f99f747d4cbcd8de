// The installer of the setup benchmark: the first thing it does is read the performance counter
// and write it, in decimal, to the file that SETUP_BENCH_CLOCK names; then it ends. Whatever is
// appended to its image (the benchmark's payload) it leaves alone.
#include <windows.h>
#include <cstdio>

int main() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    char path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableA("SETUP_BENCH_CLOCK", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return 1;
    }
    FILE* out = std::fopen(path, "w");
    if (out == nullptr) {
        return 1;
    }
    std::fprintf(out, "%lld\n", static_cast<long long>(now.QuadPart));
    return std::fclose(out) == 0 ? 0 : 1;
}
