#!/usr/bin/env bash
# Runs a written setup executable under Wine and checks that the launcher found its payload by
# name: it exits with 0 and leaves the numbered packs in its work directory byte for byte (with no
# installer in the payload it has nothing to remove the directory after).
# Usage: run_under_wine.sh SETUP_EXE PACK_FILE...   (the files of Pack1, Pack2, ...; WINEPREFIX set)
set -euo pipefail
wine_run=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/scripts/wine-run
exe=$1
shift
# A temporary directory of its own, so that setups run by other tests at the same time cannot be
# mistaken for this one. Windows programs started from Linux take TEMP from the prefix, so the
# setup is started through cmd with the variables set.
temp=$(mktemp -d)
trap 'rm -rf "$temp"' EXIT
wintemp=$(winepath -w "$temp")
winexe=$(winepath -w "$exe")
status=0
"$wine_run" cmd /c "set TEMP=$wintemp&& set TMP=$wintemp&& $winexe" >/dev/null 2>&1 || status=$?
[ "$status" -eq 0 ] || { echo "$exe exited with $status" >&2; exit 1; }
workdir=$(find "$temp" -maxdepth 1 -type d -name '~ST*' | head -n 1)
[ -n "$workdir" ] || { echo "no new work directory in $temp" >&2; exit 1; }
number=1
for pack in "$@"; do
    cmp "$pack" "$workdir/$number"
    number=$((number + 1))
done
