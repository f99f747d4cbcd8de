#!/usr/bin/env bash
# The setup benchmark: one PE-heavy payload of about 17.5 MB made into setups by setup-pack, stored,
# at the default level and at the highest level it accepts; every setup run under Wine,
# round-robin, after a warm-up round. Prints sizes, build times, the time from creating the
# setup's process to its installer's start, and the total time of a run, with medians, spread and
# ratios between the variants, and draws size against time to installer (bench-setup.svg).
# Not part of the test command. See bench/README.md.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build/bench-setup}
rounds=${ROUNDS:-9}        # timed rounds, each runs every setup once
warmup_rounds=1
build_repeats=3            # each setup is built this often; the median build time counts
wine_pe_dir=/usr/lib/i386-linux-gnu/wine/i386-windows # Debian's libwine:i386, brought by wine32
dll_stride=4               # the DLLs by name, the first and every 4th after it,
dll_count=52               # this many: 17.3 MB with wine 8.0, debug sections stripped
highest_level_tried=32     # the highest level is found by asking setup-pack from here down

bash "$root/scripts/install-deps.sh" gnuplot-nox
mkdir -p "$build"
echo "== building setup-pack and the Win32 programs (log: $build/build.log)"
{ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSANITIZE=OFF -DFUZZ=OFF &&
    cmake --build "$build" -j"$(nproc)" --target setup-pack win32; } >"$build/build.log" 2>&1 ||
    { tail -50 "$build/build.log"; exit 1; }
pack="$build/builder/cli/setup-pack"
stub="$build/win32/setup.exe"
programs="$build/win32/bench/win32"

# The installer: the clock installer with the DLLs appended, as a real installer carries its
# payload after its image.
payload=$build/payload
rm -rf "$payload"
mkdir -p "$payload/dlls"
find "$wine_pe_dir" -maxdepth 1 -type f -name '*.dll' -printf '%f\n' | LC_ALL=C sort |
    awk -v k="$dll_stride" 'NR % k == 1' | head -n "$dll_count" |
    while read -r name; do
        i686-w64-mingw32-strip --strip-debug -o "$payload/dlls/$name" "$wine_pe_dir/$name"
    done
find "$payload/dlls" -type f -printf '%f\n' | LC_ALL=C sort | sed "s|^|$payload/dlls/|" |
    xargs cat "$programs/clock_installer.exe" >"$payload/installer.exe"
inputs=(--install "$payload/installer.exe" --logo "$root/samples/logo.bmp"
        --settings "$root/samples/settings.ini" --uninstall "$stub")

highest=$highest_level_tried
while ((highest > 1)) &&
    ! "$pack" build --stub "$stub" --install "$root/samples/settings.ini" --level "$highest" \
        -o "$build/probe.exe" >/dev/null 2>&1; do
    highest=$((highest - 1))
done
variants=(stored default "level-$highest")
declare -A options=([stored]=--store [default]="" ["level-$highest"]="--level $highest")

echo "== building the setups ($build_repeats times each)"
: >"$build/builds.txt"
for variant in "${variants[@]}"; do
    for ((i = 0; i < build_repeats; i++)); do
        start=$(date +%s%N)
        # shellcheck disable=SC2086 # the options of a variant are separate words
        "$pack" build --stub "$stub" "${inputs[@]}" ${options[$variant]} \
            -o "$build/$variant.exe" >/dev/null
        echo "$variant $(($(date +%s%N) - start))" >>"$build/builds.txt"
    done
done

echo "== running every setup under Wine: $warmup_rounds warm-up and $rounds timed rounds"
prefix=$build/wine
bash "$root/scripts/wine-prefix.sh" "$prefix"
trap 'WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true' EXIT
to_wine() { echo "Z:${1//\//\\}"; }
setups=()
for variant in "${variants[@]}"; do
    setups+=("$(to_wine "$build/$variant.exe")")
done
WINEPREFIX="$prefix" WINEDEBUG=-all wine "$programs/setup_clock.exe" \
    "$(to_wine "$build/clock.txt")" "$warmup_rounds" "$rounds" "${setups[@]}" \
    </dev/null >"$build/runs.txt" 2>"$build/runs.log" ||
    { cat "$build/runs.log"; exit 1; }

python3 "$root/scripts/bench-setup-table.py" "$build" "$payload/installer.exe" "${variants[@]}"
gnuplot -e "data='$build/plot.dat'; out='$build/bench-setup.svg'" "$root/scripts/bench-setup.gp"
echo "plot: $build/bench-setup.svg"
