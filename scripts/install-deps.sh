#!/usr/bin/env bash
# Installs what the build, the tests and the demo need on a Debian 12 machine, and any further
# Debian packages named as arguments (for the benchmarks). Idempotent: packages already present
# are skipped, and apt is asked only when something is missing.
set -euo pipefail
packages=(cmake ninja-build clang llvm libclang-rt-14-dev g++ googletest libgtest-dev
          g++-mingw-w64-i686 binutils-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
          wine wine32 wine64 libcli11-dev nlohmann-json3-dev
          zlib1g-dev liblz4-dev liblzma-dev libbenchmark-dev osslsigncode openssl xz-utils python3
          dpkg-dev lintian "$@")
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
    updated=no
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ "${updated:-}" = no ]; then
    echo "installing: ${missing[*]:-(i386 architecture only)}"
    # Several builds on one machine may install at once; wait for the package lock, do not fail.
    lock=(-o DPkg::Lock::Timeout=600)
    $sudo apt-get "${lock[@]}" update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get "${lock[@]}" install -y -q --no-install-recommends \
        "${missing[@]}"
fi
