#!/usr/bin/env bash
# cmake --install of this build tree into a scratch prefix: exactly the files a release installs
# and nothing of the tests; the installed setup-pack finds its launcher without --stub, and a
# project finds the CMake package there and builds a setup at level 10, byte for byte the tool's,
# while a level the tool refuses fails the build with the tool's own message.
# Usage: install_test.sh BUILD_DIR SCRATCH
set -euo pipefail
build=$1 scratch=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$scratch"
mkdir -p "$scratch"
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

installed=$(cd "$prefix" && find . -type f | LC_ALL=C sort)
expected="./bin/setup-pack
./lib/cmake/SetupPack/SetupPackConfig.cmake
./lib/cmake/SetupPack/SetupPackConfigVersion.cmake
./share/doc/setup-pack/README.md
./share/doc/setup-pack/changelog.gz
./share/doc/setup-pack/copyright
./share/man/man1/setup-pack.1.gz
./share/setup-pack/setup-passthrough.exe
./share/setup-pack/setup.exe"
[ "$installed" = "$expected" ] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$installed") || true)"

tool="$prefix/bin/setup-pack"
installer="$scratch/installer.exe"
head -c 20000 "$tool" >"$installer"
"$tool" build --install "$installer" --level 10 -o "$scratch/by-hand.exe"
"$tool" verify "$scratch/by-hand.exe"

project="$scratch/project"
mkdir -p "$project"
cat >"$project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(InstalledPackage LANGUAGES NONE)
find_package(SetupPack REQUIRED)
setup_pack_add_setup(setup OUTPUT setup.exe INSTALL ${INSTALLER} LEVEL ${LEVEL})
CMAKE
for level in 10 11; do
    cmake -S "$project" -B "$scratch/project-$level" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
        -DINSTALLER="$installer" -DLEVEL=$level >/dev/null
done
cmake --build "$scratch/project-10" >/dev/null
cmp "$scratch/project-10/setup.exe" "$scratch/by-hand.exe" ||
    fail "setup_pack_add_setup and setup-pack build differ"
if refused=$(cmake --build "$scratch/project-11" 2>&1); then
    fail "LEVEL 11 was built"
fi
grep -q -- "--level" <<<"$refused" || fail "LEVEL 11 failed without the tool's reason: $refused"
echo "ok: installed $(wc -l <<<"$installed") files; level 10 built alike, 11 refused by the tool"
