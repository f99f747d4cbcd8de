#!/usr/bin/env bash
# Every test: installs what it needs, builds the native tree with GCC, builds both trees (native
# with sanitizers and fuzzers, Win32 with the cross compiler), makes the Wine prefix, and runs the
# native, fuzz and Wine tests in one ctest run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build/test}
jobs=$(nproc)

bash "$root/scripts/install-deps.sh"
# The native tree once more with GCC, Debian's default compiler, optimised and with the benchmarks,
# so that a warning only GCC reports cannot break the README's plain build unseen. Build only: the
# tests run in the tree below.
cmake -S "$root" -B "$build-gcc" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ -DWITH_WIN32=OFF -DBENCH=ON
cmake --build "$build-gcc" -j"$jobs"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSANITIZE=ON -DFUZZ=ON
cmake --build "$build" -j"$jobs"

bash "$root/scripts/wine-prefix.sh" "$build/wine"
trap 'WINEPREFIX="$build/wine" wineserver -k >/dev/null 2>&1 || true' EXIT
ctest --test-dir "$build" --output-on-failure -j"$jobs" --timeout 900
