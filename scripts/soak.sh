#!/usr/bin/env bash
# The largest payloads, run under Wine one at a time: a single stored named block, a single
# compressed one, and a set of numbered packs, at each size given (in MiB). The large block is
# UnInstall.exe beside a small installer, so that what is measured is the launcher's unpacking and
# not whether the platform can start a program of that size. Prints run time, the
# launcher's peak private bytes and mapped image, and whether the installer saw its whole payload.
# Not part of the tests: it needs several GiB of disk and memory, so run it alone.
# Usage: bash scripts/soak.sh [SIZE_MIB...]        (default: 256 512 1024 1536)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build/soak}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(256 512 1024 1536)
mib=$((1024 * 1024))
chunk_mib=128

bash "$root/scripts/release-build.sh" "$build"
pack="$build/builder/cli/setup-pack"
stub="$build/win32/setup.exe"
installer="$build/win32/tests/support/test_installer.exe"
monitor="$build/win32/tests/support/setup_monitor.exe"

export WINEPREFIX="$build/wine" WINEDEBUG=-all
bash "$root/scripts/wine-prefix.sh" "$WINEPREFIX"
work=$(mktemp -d "$build/soak.XXXXXX")
trap 'rm -rf "$work"; wineserver -k >/dev/null 2>&1 || true' EXIT
winepath() { printf 'Z:%s' "${1//\//\\}"; }

# A program of the given size: the test installer with filler appended. "random" filler does not
# compress; "repeated" (copies of the installer) does.
make_program() { # SIZE_MIB random|repeated OUT
    local bytes=$(($1 * mib))
    cp "$installer" "$3"
    if [ "$2" = random ]; then
        head -c $((bytes - $(stat -c %s "$3"))) /dev/urandom >>"$3"
    else
        while [ "$(stat -c %s "$3")" -lt "$bytes" ]; do cat "$installer" >>"$3"; done
        truncate -s "$bytes" "$3"
    fi
}

# Packs a setup, runs it through the monitor and checks what the installer reported.
run_case() { # KIND SIZE_MIB EXPECTED_FILES SETUP_PACK_ARGS...
    local kind=$1 size=$2 expected=$3
    shift 3
    local setup="$work/$kind-$size.exe" temp="$work/temp" report="$work/report.txt" started status
    rm -rf "$temp" "$report"
    mkdir -p "$temp"
    started=$(date +%s%N)
    if ! "$pack" build --stub "$stub" "$@" -o "$setup" >"$work/pack.log" 2>&1; then
        printf '%-18s %6s  setup-pack refused: %s\n' "$kind" "$size" "$(tail -1 "$work/pack.log")"
        return
    fi
    local pack_ms=$((($(date +%s%N) - started) / 1000000))
    local figures ms=0 exit_code=-1 peak_private=0 peak_working_set=0 image=0
    read -r -a figures < <(wine "$monitor" "$(winepath "$setup")" "$(winepath "$temp")" \
        "$(winepath "$report")" 2>/dev/null | tr -d '\r') || true
    local seen
    seen=$(grep -c '^file ' "$report" 2>/dev/null || true)
    if [ ${#figures[@]} -eq 0 ]; then
        status="the setup could not be started"
    elif [ ! -f "$report" ]; then
        status="installer did not run"
    elif [ "$(grep '^file ' "$report" | awk '{s += $3} END {print s}')" != "$expected" ]; then
        status="installer saw $seen files, not the whole payload"
    elif [ -n "$(ls -A "$temp")" ]; then
        status="left behind: $(cd "$temp" && find . -mindepth 1 | head -3 | tr '\n' ' ')"
    else
        status="ok ($seen files)"
    fi
    [ ${#figures[@]} -eq 0 ] || local "${figures[@]}"
    [ "$exit_code" = 0 ] || status="exit code $exit_code; $status"
    printf '%-18s %6s %8d ms %8d ms %9d MiB %8d MiB %8d MiB  %s\n' "$kind" "$size" "$pack_ms" \
        "$ms" $((peak_private / mib)) $((peak_working_set / mib)) $((image / mib)) "$status"
    rm -f "$setup"
}

printf '%-18s %6s %11s %11s %13s %12s %12s  %s\n' kind MiB setup-pack run "peak private" \
    "peak w. set" image result
head -c $((chunk_mib * mib)) /dev/urandom >"$work/chunk.bin"
for size in "${sizes[@]}"; do
    whole=$(($(stat -c %s "$installer") + size * mib))
    make_program "$size" random "$work/big.exe"
    run_case stored-block "$size" "$whole" --install "$installer" --uninstall "$work/big.exe" --store
    make_program "$size" repeated "$work/big.exe"
    run_case compressed-block "$size" "$whole" --install "$installer" --uninstall "$work/big.exe" \
        --level 1
    rm -f "$work/big.exe"
    # As many packs as fit the size, all of one chunk.
    packs=()
    for ((n = 0; n < size / chunk_mib; n++)); do packs+=(--pack "$work/chunk.bin"); done
    run_case numbered-packs "$((size / chunk_mib * chunk_mib))" \
        "$(($(stat -c %s "$installer") + size / chunk_mib * chunk_mib * mib))" \
        --install "$installer" "${packs[@]}"
done
