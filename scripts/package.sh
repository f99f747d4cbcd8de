#!/usr/bin/env bash
# Release packages of setup-pack, in build/package/:
#   setup-pack_<version>_amd64.deb      the tool, the launcher, the manual page, the documentation
#                                      and the CMake package, made by CPack with the dependencies
#                                      dpkg-shlibdeps computes; checked with lintian
#   setup-pack-<version>-windows.zip    setup-pack.exe with the launcher and the CMake package
#                                      beside it
# Builds a Release tree with the system compiler and Debian's build flags first (BUILD_DIR,
# default build/package-build); extra arguments go to its cmake configuration.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build/package-build}
out=$root/build/package

bash "$root/scripts/install-deps.sh"
# Only the native tree takes Debian's hardening flags: the launcher and setup-pack.exe are cross
# built with flags of their own.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
    -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags" \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" "$@"
cmake --build "$build" -j"$(nproc)"

rm -rf "$out"
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out"
rm -rf "$out/_CPack_Packages"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb="$out/setup-pack_${version}_amd64.deb"
[ -f "$deb" ] || { echo "CPack made no $deb" >&2; exit 1; }

# The zip holds one folder, with the launcher where setup-pack.exe looks for it and the CMake
# package where find_package looks on Windows; its licence notes add the MinGW-w64 runtime, which
# is linked into setup-pack.exe.
name="setup-pack-${version}-windows"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"
cp "$build/win32-tool/builder/cli/setup-pack.exe" "$build/win32/setup.exe" \
    "$build/win32/setup-passthrough.exe" "$root/README.md" \
    "$root/cmake/package/SetupPackConfig.cmake" "$build/package-files/SetupPackConfigVersion.cmake" \
    "$stage/$name/"
cat "$build/package-files/copyright" /usr/share/doc/mingw-w64-common/copyright \
    /usr/share/doc/gcc-mingw-w64-base/copyright >"$stage/$name/copyright.txt"
(cd "$stage" && cmake -E tar cf "$out/$name.zip" --format=zip --mtime=2026-12-18 "$name")

echo "== $deb"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
echo "== lintian"
lintian --fail-on error --display-info --pedantic "$deb"
echo "== $out/$name.zip"
unzip -l "$out/$name.zip" 2>/dev/null || cmake -E tar tf "$out/$name.zip"
