#!/usr/bin/env bash
# Benchmarks in a Release tree of their own (build/bench, no sanitizers, no Win32 part): builds
# pack_bench, lays out the PE and text corpora by the fixed rules below, runs all benchmarks in one
# run and prints the ratio table. Extra arguments go to pack_bench (--benchmark_*).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build/bench}
wine_pe_dir=/usr/lib/i386-linux-gnu/wine/i386-windows # Debian's libwine:i386, brought by wine32
pe_stride=16          # every 16th PE file by name: about 14 MB stripped with wine 8.0
text_min_size=16384   # changelogs long enough that a decoder's start-up cost does not dominate,
text_max_size=1048576 # and none of the few giant ones (the kernel's) that would outweigh the rest
text_stride=2         # every 2nd of those: about 5 MB
repetitions=5         # the table takes the median of these

# The *.dll and *.exe files of libwine:i386 sorted by name, the first and every pe_stride-th after
# it, with their debug sections stripped as a release build ships them.
make_pe_corpus() {
    local out=$1
    [ -d "$wine_pe_dir" ] || { echo "missing $wine_pe_dir (package wine32)" >&2; exit 1; }
    mkdir -p "$out"
    find "$wine_pe_dir" -maxdepth 1 -type f \( -name '*.dll' -o -name '*.exe' \) -printf '%f\n' |
        LC_ALL=C sort | awk -v k="$pe_stride" 'NR % k == 1' |
        while read -r name; do
            i686-w64-mingw32-strip --strip-debug -o "$out/$name" "$wine_pe_dir/$name"
        done
}

# Text files, each on its own: the license texts of /usr/share/common-licenses (regular files, so
# each once), and the decompressed changelog.Debian.gz of the packages whose changelog is between
# text_min_size and text_max_size bytes, sorted by package name, the first and every
# text_stride-th after it.
make_text_corpus() {
    local out=$1 changelog size
    mkdir -p "$out"
    find /usr/share/common-licenses -maxdepth 1 -type f | while read -r license; do
        cp "$license" "$out/license-$(basename "$license")"
    done
    find /usr/share/doc -mindepth 2 -maxdepth 2 -type f -name changelog.Debian.gz | LC_ALL=C sort |
        while read -r changelog; do
            size=$(zcat "$changelog" | wc -c)
            if ((size >= text_min_size && size <= text_max_size)); then
                echo "$changelog"
            fi
        done | awk -v k="$text_stride" 'NR % k == 1' |
        while read -r changelog; do
            zcat "$changelog" >"$out/$(basename "$(dirname "$changelog")").changelog"
        done
}

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DBENCH=ON -DWITH_WIN32=OFF -DSANITIZE=OFF -DFUZZ=OFF
cmake --build "$build" --target pack_bench -j"$(nproc)"

corpus=$build/corpus
rm -rf "$corpus"
make_pe_corpus "$corpus/pe"
make_text_corpus "$corpus/text"

"$build/bench/pack_bench" \
    --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
    --benchmark_enable_random_interleaving=true \
    --benchmark_out="$build/results.json" --benchmark_out_format=json \
    "$@" pe="$corpus/pe" text="$corpus/text"
