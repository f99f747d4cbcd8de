#!/usr/bin/env bash
# Makes the Wine prefix the Win32 tests run in (once) and starts one wineserver for the whole run.
# Wine's helper processes keep the output of the first Wine process of a server open for as long as
# the server lives, so this runs before ctest, with that output going to a log file.
# Usage: wine-prefix.sh PREFIX_DIR            the launcher's 32-bit prefix
#        WINEARCH=win64 wine-prefix.sh DIR    a 64-bit one, for setup-pack.exe (a 64-bit program)
set -euo pipefail
prefix=$(realpath -m "$1")
# The server cannot start in a folder that is not there yet, and wine accepts an empty one.
mkdir -p "$prefix"
log="$prefix.log"
# The launcher is a 32-bit program and is tested on a 32-bit system: pinned, so that a machine with
# 64-bit Wine as well still makes the prefix the tests were written for.
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH="${WINEARCH:-win32}"
# The persistent server first, so that making the prefix already runs under it; a server of this
# prefix that is still running from before is kept.
wineserver -p >"$log" 2>&1 </dev/null || true
if [ ! -f "$prefix/system.reg" ]; then
    wineboot -i >>"$log" 2>&1 </dev/null
fi
# A trivial program, so that the first test does not pay the server's start-up.
wine cmd /c exit >>"$log" 2>&1 </dev/null || true
