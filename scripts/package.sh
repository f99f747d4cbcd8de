#!/usr/bin/env bash
# Release packages of setup-pack, in build/package/ (or OUT_DIR):
#   setup-pack_<version>_amd64.deb      the tool, the launcher, the manual page, the documentation
#                                      and the CMake package, made by CPack with the dependencies
#                                      dpkg-shlibdeps computes; checked with lintian
#   setup-pack-<version>-windows.zip    setup-pack.exe with the launcher and the CMake package
#                                      beside it
# Builds a Release tree of only what they ship (no tests) with the system compiler and Debian's
# build flags first (BUILD_DIR, default build/package-build; JOBS, default every core); extra
# arguments go to its cmake configuration. Both packages are dated by the last commit
# (SOURCE_DATE_EPOCH, if not set already), so one commit gives the same bytes each time.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build/package-build}
out=${OUT_DIR:-$root/build/package}
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}

bash "$root/scripts/install-deps.sh"
# Only the native tree takes Debian's hardening flags: the launcher and setup-pack.exe are cross
# built with flags of their own.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# The source and build folders can be named in what the build ID covers, which stripping keeps:
# they are mapped to fixed names, so the package is the same from any folder. The build folder's
# map comes last, so that it wins inside the source folder.
cppflags="$(dpkg-buildflags --get CPPFLAGS) -ffile-prefix-map=$root=/usr/src/setup-pack"
cppflags+=" -ffile-prefix-map=$build=/usr/src/setup-pack/build"
# The packages ship their programs stripped, so the debug information that Debian's flags ask for
# is not made: it took two fifths of the compile time of the largest units, only to be removed.
cppflags+=" -g0"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSETUP_PACK_TESTS=OFF \
    -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
    -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CFLAGS) $cppflags" \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CXXFLAGS) $cppflags" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" "$@"
cmake --build "$build" -j"${JOBS:-$(nproc)}"

rm -rf "$out"
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -B "$out"
rm -rf "$out/_CPack_Packages"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb="$out/setup-pack_${version}_amd64.deb"
[ -f "$deb" ] || { echo "CPack made no $deb" >&2; exit 1; }

name="setup-pack-${version}-windows"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install "$build" --component windows-zip --prefix "$stage/$name" >/dev/null
python3 "$root/scripts/zip-folder.py" "$stage/$name" "$out/$name.zip"

echo "== $deb"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"
echo "== lintian"
lintian --fail-on error,warning --display-info --pedantic "$deb"
echo "== $out/$name.zip"
unzip -l "$out/$name.zip" 2>/dev/null || cmake -E tar tf "$out/$name.zip"
echo "== sha256"
(cd "$out" && sha256sum "$(basename "$deb")" "$name.zip")
