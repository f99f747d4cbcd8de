#!/usr/bin/env bash
# Checks the headers of launcher images: imports from kernel32, shell32 and advapi32 only, and the
# characteristics that have the system run the image from swap when it was started from removable
# media (0x0400) or the network (0x0800), and the large-address-aware one (0x0020) that lets the
# largest payloads be mapped and unpacked beyond 2 GiB of address space.
# Usage: check_launcher_image.sh OBJDUMP IMAGE...
set -euo pipefail
objdump=$1
shift
status=0
for image in "$@"; do
    dump=$("$objdump" -p "$image")
    imports=$(grep -Eo 'DLL Name: .*' <<<"$dump" | awk '{ print toupper($3) }' | sort | paste -sd' ')
    for dll in $imports; do
        case $dll in
        KERNEL32.DLL | SHELL32.DLL | ADVAPI32.DLL) ;;
        *) echo "$image imports $dll" >&2 && status=1 ;;
        esac
    done
    characteristics=$(grep -Eo '^Characteristics 0x[0-9a-f]+' <<<"$dump" | awk '{ print $2 }')
    if (((characteristics & 0x0C00) != 0x0C00)); then
        echo "$image: characteristics $characteristics lack the run-from-swap flags" >&2
        status=1
    fi
    if (((characteristics & 0x0020) == 0)); then
        echo "$image: characteristics $characteristics lack the large-address-aware flag" >&2
        status=1
    fi
    echo "$image: imports $imports; characteristics $characteristics"
done
exit $status
