#!/usr/bin/env bash
# Writes a benchmark payload of SIZE bytes made of real program files to OUT:
#   bench-payload.sh pe OUT SIZE       the PE corpus of scripts/bench.sh (every 16th PE file of
#                                      libwine:i386 from the first), then every 16th from the ninth,
#                                      each stripped as a release build ships it;
#   bench-payload.sh programs OUT SIZE the machine's own DLLs, executables and shared and static
#                                      libraries (wine's, mingw's and /usr/lib/x86_64-linux-gnu),
#                                      in path order, each file once, up to 7/8 of SIZE; then every
#                                      8th of those files again, from the first, as an installer
#                                      that carries some files twice far apart does (and, where
#                                      those fall short of SIZE, every 8th from the second, ...).
# Both are cut at SIZE. strip does not write the same bytes every time, so the pe payload varies a
# little from run to run.
set -euo pipefail
kind=$1
out=$2
size=$3
wine_pe_dir=/usr/lib/i386-linux-gnu/wine/i386-windows

pe_payload() {
    local work
    work=$(mktemp -d)
    find "$wine_pe_dir" -maxdepth 1 -type f \( -name '*.dll' -o -name '*.exe' \) -printf '%f\n' |
        LC_ALL=C sort | awk 'NR % 16 == 1 || NR % 16 == 9 { printf "%d %s\n", NR % 16 != 1, $0 }' |
        LC_ALL=C sort -s -k1,1n | {
            n=0
            total=0
            while ((total < size)) && read -r _ name; do
                n=$((n + 1))
                member=$work/$(printf '%04d' "$n")-$name
                i686-w64-mingw32-strip --strip-debug -o "$member" "$wine_pe_dir/$name"
                total=$((total + $(stat -c %s "$member")))
            done
        }
    cat "$work"/* >"$out"
    rm -rf "$work"
}

program_files() {
    find /usr/lib/i386-linux-gnu/wine /usr/lib/x86_64-linux-gnu/wine /usr/i686-w64-mingw32 \
        /usr/lib/gcc/i686-w64-mingw32 /usr/lib/x86_64-linux-gnu -type f -size +0 \
        \( -name '*.dll' -o -name '*.exe' -o -name '*.so' -o -name '*.so.*' -o -name '*.a' \) \
        -printf '%i %p\n' 2>/dev/null | LC_ALL=C sort -k2 | awk '!seen[$1]++ { print $2 }'
}

programs_payload() {
    local first=$((size / 8 * 7)) total=0 taken=()
    while read -r file; do
        ((total < first)) || break
        taken+=("$file")
        total=$((total + $(stat -c %s "$file")))
    done < <(program_files)
    ((total >= first)) || { echo "only $total bytes of program files, $first wanted" >&2; exit 1; }
    # head ends the pipe once it has the size, and the cat still writing then dies of SIGPIPE:
    # that ending is the expected one, so only the size written is judged.
    {
        cat "${taken[@]}"
        for ((from = 0; from < 8; from++)); do
            for ((i = from; i < ${#taken[@]}; i += 8)); do cat "${taken[$i]}"; done
        done
    } | head -c "$size" >"$out" || true
    local written
    written=$(stat -c %s "$out")
    ((written == size)) || { echo "wrote $written bytes, $size wanted" >&2; exit 1; }
}

case $kind in
pe) pe_payload ;;
programs) programs_payload ;;
*) echo "unknown payload kind: $kind" >&2; exit 2 ;;
esac
truncate -s "$size" "$out"
(($(stat -c %s "$out") == size)) || { echo "payload short of $size bytes" >&2; exit 1; }
