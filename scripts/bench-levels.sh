#!/usr/bin/env bash
# Build time, size and peak memory of `setup-pack build` at every level on one PE-heavy payload of
# 16.5 MB, with gzip -9 and xz -9e of the same payload beside it, all in one run. Not part of the
# test command. The payload is scripts/bench-payload.sh's pe payload of 16,500,000 bytes. Release
# tree of its own in build/bench-levels (BUILD_DIR=... picks another).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build/bench-levels}
payload_size=16500000

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSANITIZE=OFF -DFUZZ=OFF
cmake --build "$build" --target setup-pack win32 -j"$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$root/scripts/bench-payload.sh" pe "$work/payload" "$payload_size"
echo "payload: $payload_size bytes of stripped PE files, the last one cut; $(nproc) cores"

tool=$build/builder/cli/setup-pack
stub=$build/win32/setup.exe
printf '%-8s %12s %9s %10s %8s\n' form bytes seconds peak-KB B/byte
measure() { # name command...
    local name=$1
    shift
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null
    read -r seconds kilobytes <"$work/time"
    printf '%-8s %12d %9s %10d %8.1f\n' "$name" "$(stat -c %s "$work/out")" "$seconds" \
        "$kilobytes" "$(awk -v k="$kilobytes" -v n="$payload_size" 'BEGIN { print k * 1024 / n }')"
}
for level in store 1 2 3 4 5 6 7 8 9 10; do
    if [ "$level" = store ]; then options=(--store); else options=(--level "$level"); fi
    measure "$level" "$tool" build --install "$work/payload" -o "$work/out" --stub "$stub" \
        "${options[@]}"
done
measure gzip-9 sh -c 'gzip -9 -c "$0" >"$1"' "$work/payload" "$work/out"
measure xz-9e sh -c 'xz -9e -c "$0" >"$1"' "$work/payload" "$work/out"
