#!/usr/bin/env bash
# Every test: installs what it needs, makes the packages (scripts/package.sh, with GCC), builds the
# test trees (native with clang, sanitizers and fuzzers; Win32 and setup-pack.exe with the cross
# compiler), makes the Wine prefix, and runs the native, fuzz, Wine and package tests in one ctest
# run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build/test}
jobs=$(nproc)

bash "$root/scripts/install-deps.sh"
# The packages first, from a Release tree built with GCC, Debian's default compiler: it compiles
# every source of the tools and the launcher, and with the benchmarks added those too, so that a
# warning only GCC reports in them cannot go unseen. The package test in the tree below uses them
# from build/package, and its tests take that tree's setup-pack (built without sanitizers) and
# Windows tool rather than building them again.
BUILD_DIR="$build-gcc" bash "$root/scripts/package.sh" -DBENCH=ON
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSANITIZE=ON -DFUZZ=ON \
    -DSETUP_PACK_PACKAGE_DIR="$root/build/package" -DRELEASE_TREE="$build-gcc"
# The Wine prefixes are made meanwhile: that waits on Wine far more than it computes.
trap 'for p in wine wine64; do WINEPREFIX="$build/$p" wineserver -k >/dev/null 2>&1 || true; done' EXIT
bash "$root/scripts/wine-prefix.sh" "$build/wine" &
prefix=$!
WINEARCH=win64 bash "$root/scripts/wine-prefix.sh" "$build/wine64" &
prefix64=$!
cmake --build "$build" -j"$jobs"
wait "$prefix" "$prefix64"

# Three times as many tests at once as there are cores: most of the time goes to the Wine tests,
# which wait on Wine's processes and server and keep a quarter of the cores busy; at twice as many,
# a third of the cores idled for half a minute while four of them waited at once.
ctest --test-dir "$build" --output-on-failure -j$((3 * jobs)) --timeout 900
