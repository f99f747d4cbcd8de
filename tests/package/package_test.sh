#!/usr/bin/env bash
# From the .deb alone, extracted into a scratch root: setup-pack builds and verifies a setup with the
# launcher it installed; the example project, a cross build, finds the CMake package there, builds
# its installer and its setup at level 10, rebuilds the setup when an input or the launcher
# changes, and the setup runs under Wine to its installer's report. setup-pack.exe from the
# Windows zip, a 64-bit program under Wine in the 64-bit prefix WINDOWS_TOOL_PREFIX, builds the same
# bytes.
# Usage: package_test.sh PACKAGE_DIR EXAMPLE_SOURCE SCRATCH
set -euo pipefail
packages=$1 example_source=$2 scratch=$3
fail() { echo "FAIL: $*" >&2; exit 1; }
debs=("$packages"/setup-pack_*_amd64.deb)
zips=("$packages"/setup-pack-*-windows.zip)
[ -f "${debs[0]}" ] && [ -f "${zips[0]}" ] || fail "no packages in $packages"

rm -rf "$scratch"
mkdir -p "$scratch"
root="$scratch/root"
dpkg -x "${debs[0]}" "$root"
tool="$root/usr/bin/setup-pack"
# Nothing of this tree's build on the path: the system's own tools and the extracted package.
export PATH="$root/usr/bin:/usr/bin:/bin"

cp -r "$example_source" "$scratch/example"
cmake -S "$scratch/example" -B "$scratch/example-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$scratch/example/mingw-i686.cmake" \
    -DSetupPack_DIR="$root/usr/lib/cmake/SetupPack"
cmake --build "$scratch/example-build"
setup="$scratch/example-build/setup.exe"
[ -f "$setup" ] || fail "the example built no setup.exe"
grep -q "$tool" "$scratch/example-build/build.ninja" || fail "the example did not use $tool"

# The same setup by hand, with the launcher the package installed in its share folder.
installer="$scratch/example-build/example-installer.exe"
by_hand="$scratch/by-hand.exe"
branding=(--file-version 1.0.0.0 --version-string "CompanyName=Example Company"
          --version-string "ProductName=Example Product")
"$tool" build --install "$installer" --settings "$scratch/example/settings.ini" \
    --pack "$scratch/example/readme.txt" --level 10 "${branding[@]}" -o "$by_hand"
"$tool" verify "$by_hand"
listing=$("$tool" list "$setup")
grep -q "CompanyName *Example Company" <<<"$listing" || fail "the setup lacks its branding"
cmp "$setup" "$by_hand" || fail "setup_pack_add_setup and setup-pack build differ"

# The Windows setup-pack from the zip, under Wine, with the launcher beside it.
cmake -E chdir "$scratch" cmake -E tar xf "${zips[0]}"
windows_tool=$(echo "$scratch"/setup-pack-*-windows/setup-pack.exe)
winpath() { echo "Z:${1//\//\\}"; }
WINEPREFIX="$WINDOWS_TOOL_PREFIX" wine "$windows_tool" build --install "$(winpath "$installer")" \
    --settings "$(winpath "$scratch/example/settings.ini")" \
    --pack "$(winpath "$scratch/example/readme.txt")" --level 10 "${branding[@]}" \
    -o "$(winpath "$scratch/by-windows.exe")"
cmp "$setup" "$scratch/by-windows.exe" || fail "the Windows setup-pack built other bytes"

# An input that changes makes a new setup; nothing else does. Outputs are taken whole before they
# are searched, here and above: a search that stops at its first match would end the writer early.
unchanged=$(cmake --build "$scratch/example-build")
grep -q "no work to do" <<<"$unchanged" || fail "rebuilt without a change"
echo "Version=1.1" >>"$scratch/example/settings.ini"
changed=$(cmake --build "$scratch/example-build")
grep -q "Packing setup" <<<"$changed" || fail "a changed input was missed"
cmp -s "$setup" "$by_hand" && fail "the rebuilt setup is unchanged"
touch "$root/usr/share/setup-pack/setup.exe"
relaunched=$(cmake --build "$scratch/example-build")
grep -q "Packing setup" <<<"$relaunched" || fail "a changed launcher was missed"

report="$scratch/report.txt"
EXAMPLE_SETUP_REPORT="$(winpath "$report")" wine "$setup" || fail "setup.exe exited with $?"
[ -f "$report" ] || fail "the installer wrote no report"
cat "$report"
readme_size=$(stat -c %s "$scratch/example/readme.txt")
for line in "installing Example Product" "found 1 ($readme_size bytes)" "found Install.exe" \
    "found Settings"; do
    grep -qF "$line" "$report" || fail "the report lacks \"$line\""
done
# The pass-through setup from the same project: told apart by list, and its installer gets the
# setup's arguments.
passthrough="$scratch/example-build/setup-passthrough.exe"
kinds=$("$tool" list "$passthrough"; "$tool" list "$setup")
grep -q "^LAUNCHER *pass-through$" <<<"$kinds" || fail "setup-passthrough.exe is not marked"
grep -q "^LAUNCHER *default$" <<<"$kinds" || fail "setup.exe is not the default launcher"
rm -f "$report"
EXAMPLE_SETUP_REPORT="$(winpath "$report")" wine "$passthrough" /S '/D=C:\Example' ||
    fail "setup-passthrough.exe exited with $?"
cat "$report"
grep -qF 'arguments /S /D=C:\Example' "$report" || fail "the arguments did not arrive"

echo "ok: $(sha256sum "$by_hand" | cut -d' ' -f1) built alike by the package, its CMake function and setup-pack.exe"
