#!/bin/sh
# The launcher's image: it imports from kernel32, shell32 and advapi32 only, and it is marked
# large-address-aware, so that payloads beyond 2 GiB of address space can be mapped and unpacked.
# Usage: check_launcher_image.sh OBJDUMP LAUNCHER_EXE
set -eu
dump=$("$1" -p "$2")
dlls=$(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'a-z' 'A-Z' | sort | paste -sd' ')
echo "imports: $dlls"
[ "$dlls" = "ADVAPI32.DLL KERNEL32.DLL SHELL32.DLL" ] || { echo "unexpected imports" >&2; exit 1; }
printf '%s\n' "$dump" | grep -q 'large address aware' || { echo "not large-address-aware" >&2; exit 1; }
echo "large address aware"
