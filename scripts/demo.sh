#!/usr/bin/env bash
# The main job on the built-in sample: builds setup-pack and the launcher, packs samples/ into a
# setup.exe, and runs it under Wine. The sample installer reports what it found in its work
# directory; afterwards the demo shows whether the launcher removed that directory again.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build/demo}

bash "$root/scripts/release-build.sh" "$build"

pack="$build/builder/cli/setup-pack"
stub="$build/win32/setup.exe"
installer="$build/win32/tests/support/test_installer.exe"
out="$build/sample-setup.exe"
samples="$root/samples"

echo "== setup-pack build"
"$pack" build --stub "$stub" --install "$installer" --logo "$samples/logo.bmp" \
    --settings "$samples/settings.ini" --uninstall "$stub" \
    --pack "$samples/readme.txt" --pack "$samples/license.txt" -o "$out"
echo "== setup-pack list"
"$pack" list "$out"

echo "== running $(basename "$out") under Wine"
bash "$root/scripts/wine-prefix.sh" "$build/wine"
trap 'WINEPREFIX="$build/wine" wineserver -k >/dev/null 2>&1 || true' EXIT
report="$build/sample-report.txt"
rm -f "$report"
set +e
WINEPREFIX="$build/wine" WINEDEBUG=-all SETUP_TEST_REPORT="Z:${report//\//\\}" \
    wine "$out" >"$build/sample-run.log" 2>&1 </dev/null
code=$?
set -e
echo "setup.exe exit code: $code"
echo "== what the installer saw"
cat "$report" 2>/dev/null || echo "(no report: the installer did not run)"

workdir=$(sed -n 's/^cwd //p' "$report" 2>/dev/null || true)
if [ -n "$workdir" ]; then
    unix=$(WINEPREFIX="$build/wine" WINEDEBUG=-all winepath -u "$workdir" 2>/dev/null)
    if [ -e "$unix" ]; then
        echo "work directory $workdir: still there"
    else
        echo "work directory $workdir: removed"
    fi
fi
