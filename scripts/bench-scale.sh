#!/usr/bin/env bash
# Size, time and peak memory of `setup-pack build` at several levels as the payload grows, with
# gzip -9 and xz -9e (single-threaded) on the same bytes, all in one run, and a plot of memory and
# time against input size (bench-scale.svg in the build tree). Not part of the test command.
# Payloads (scripts/bench-payload.sh): the 16.5 MB pe payload of scripts/bench-levels.sh and
# programs payloads of the other sizes.
#   SIZES="16500000 300000000"  payload sizes; add 1500000000 for the largest (it needs ~3.5 GB)
#   FORMS="store 1 6 9 10"      setup-pack forms measured
#   BASELINE=...                an earlier setup-pack, measured beside the tree's own at every
#                               form, in rows named base-FORM
# Release tree of its own in build/bench-scale (BUILD_DIR=... picks another).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build/bench-scale}
sizes=${SIZES:-16500000 300000000}
forms=${FORMS:-store 1 6 9 10}

bash "$root/scripts/install-deps.sh" gnuplot-nox
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSANITIZE=OFF -DFUZZ=OFF
cmake --build "$build" --target setup-pack win32 -j"$(nproc)"
tool=$build/builder/cli/setup-pack
stub=$build/win32/setup.exe
baseline=${BASELINE:-}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data=$build/scale.dat
echo "# form input-bytes output-bytes wall-s cpu-s peak-KB" >"$data"
echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg); baseline ${baseline:-none}"
printf '%-8s %12s %12s %9s %9s %10s %8s\n' form input bytes wall-s cpu-s peak-KB B/byte
row() { # form input-size command...
    local form=$1 size=$2
    shift 2
    /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$@" >/dev/null
    read -r wall user system kilobytes <"$work/time"
    local cpu bytes
    cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
    bytes=$(stat -c %s "$work/out")
    echo "$form $size $bytes $wall $cpu $kilobytes" >>"$data"
    printf '%-8s %12d %12d %9s %9s %10d %8.2f\n' "$form" "$size" "$bytes" "$wall" "$cpu" \
        "$kilobytes" "$(awk -v k="$kilobytes" -v n="$size" 'BEGIN { print k * 1024 / n }')"
}
for size in $sizes; do
    kind=programs
    if ((size < 100000000)); then kind=pe; fi
    bash "$root/scripts/bench-payload.sh" "$kind" "$work/payload" "$size"
    for form in $forms; do
        if [ "$form" = store ]; then options=(--store); else options=(--level "$form"); fi
        for name in ${baseline:+"base-$form"} "$form"; do
            build_tool=$tool
            if [ "$name" != "$form" ]; then build_tool=$baseline; fi
            row "$name" "$size" "$build_tool" build --install "$work/payload" -o "$work/out" \
                --stub "$stub" "${options[@]}"
        done
    done
    row gzip-9 "$size" sh -c 'gzip -9 -c "$0" >"$1"' "$work/payload" "$work/out"
    row xz-9e "$size" sh -c 'xz -9e -T1 -c "$0" >"$1"' "$work/payload" "$work/out"
    rm -f "$work/payload" "$work/out"
done
plotted="$forms gzip-9 xz-9e"
if [ -n "$baseline" ]; then plotted="$plotted $(printf 'base-%s ' $forms)"; fi
gnuplot -e "data='$data'; out='$build/bench-scale.svg'; forms='$plotted'" \
    "$root/scripts/bench-scale.gp"
echo "data: $data; plot: $build/bench-scale.svg"
