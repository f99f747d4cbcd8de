#!/usr/bin/env bash
# Runs every libFuzzer target of a build for SECONDS each, seeded from BUILD_DIR/fuzz/corpus/<target>/
# where the build made one. Each fuzzer's output goes to BUILD_DIR/fuzz/logs/<target>.log, the new
# inputs it finds to BUILD_DIR/fuzz/work/<target>/ (the seeds stay as built), and a crashing input
# to BUILD_DIR/fuzz/artifacts/<target>/. With WORKERS above 1, each target runs that many fuzzing
# processes side by side (libFuzzer's fork mode) sharing one corpus. Prints one line per target;
# exits non-zero when any target crashed or did not run.
# Usage: fuzz.sh BUILD_DIR SECONDS [WORKERS]
set -uo pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ] || ! [[ $2 =~ ^[0-9]+$ ]] || ! [[ ${3:-1} =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 BUILD_DIR SECONDS [WORKERS]" >&2
    exit 2
fi
fuzz_dir=$(realpath -m "$1")/fuzz
seconds=$2
workers=${3:-1}
fork=()
[ "$workers" -gt 1 ] && fork=(-fork="$workers")
# The setup-file target may take one block's largest unpacked size beside the file; the same limits
# for every target keep a legitimate allocation from being reported as running out of memory.
limits=(-malloc_limit_mb=2100 -rss_limit_mb=2560)

mapfile -t targets < <(find "$fuzz_dir" -maxdepth 1 -type f -name '*_fuzz' -perm -u+x 2>/dev/null | sort)
if [ ${#targets[@]} -eq 0 ]; then
    echo "no fuzz targets in $fuzz_dir: configure with -DFUZZ=ON and build first" >&2
    exit 2
fi

# The last of libFuzzer's status lines ("#N DONE cov: C ft: F corp: U/S ...", or "#N: cov: C ft: F
# corp: U ..." in fork mode, N counted over all workers) holds the figures.
summary_of() {
    local log=$1 status
    status=$(grep -E '^#[0-9]+' "$log" | tail -n 1)
    runs=$(sed -nE 's/^#([0-9]+).*/\1/p' <<<"$status")
    cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$status")
    corp=$(sed -nE 's/.* corp: ([0-9]+).*/\1/p' <<<"$status")
    echo "${runs:-?} runs, cov ${cov:-?}, corpus ${corp:-?}"
}

failed=0
for exe in "${targets[@]}"; do
    name=$(basename "$exe")
    log=$fuzz_dir/logs/$name.log
    work=$fuzz_dir/work/$name
    artifacts=$fuzz_dir/artifacts/$name
    mkdir -p "$(dirname "$log")" "$work" "$artifacts"
    corpora=("$work")
    seeds=$fuzz_dir/corpus/$name
    seeded=""
    if [ -d "$seeds" ]; then
        corpora+=("$seeds")
        seeded=", seeded from $(find "$seeds" -type f | wc -l) inputs"
    fi
    "$exe" -max_total_time="$seconds" -artifact_prefix="$artifacts/" "${limits[@]}" "${fork[@]}" \
        "${corpora[@]}" >"$log" 2>&1 </dev/null
    status=$?
    if [ $status -eq 0 ]; then
        echo "$name: ok in ${seconds}s, $(summary_of "$log")$seeded"
    else
        echo "$name: FAILED with exit $status after $(summary_of "$log"); see $log and $artifacts/"
        failed=1
    fi
done
exit $failed
