#!/usr/bin/env bash
# Installs what the build needs and builds setup-pack and the launcher (with the Win32 test
# programs) in release form, for the demo and the soak runs. The log goes beside the build.
# Usage: release-build.sh BUILD_DIR
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$1
bash "$root/scripts/install-deps.sh"
mkdir -p "$build"
echo "== building setup-pack and the launcher (log: $build/build.log)"
{ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release &&
    cmake --build "$build" -j"$(nproc)" --target setup-pack win32; } >"$build/build.log" 2>&1 ||
    { tail -50 "$build/build.log"; exit 1; }
