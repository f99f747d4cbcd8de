#!/usr/bin/env bash
# Checks that the cross toolchain's objdump walks the resource directory of a written setup
# executable without complaint: the payload type and names in order, the stub's own types, and
# directory time stamps of 0.
# Usage: check_objdump.sh OBJDUMP SETUP_EXE PAYLOAD_NAME...
set -euo pipefail
objdump=$1
exe=$2
shift 2
dump=$("$objdump" -p "$exe")
fail() {
    echo "$exe: $1" >&2
    exit 1
}
grep -q 'Resource Directory \[\.rsrc\]' <<<"$dump" || fail "no resource data directory in .rsrc"
! grep -qi 'corrupt' <<<"$dump" || fail "objdump reports a corrupt resource directory"
! grep -Eq 'Time: [0-9a-f]*[1-9a-f]' <<<"$dump" || fail "a directory has a time stamp"
names=$(grep -Eo 'len [0-9]+\]: [A-Z0-9]+' <<<"$dump" | awk '{ print $3 }' | paste -sd' ' || true)
[ "$names" = "MYRES $*" ] || fail "named entries are \"$names\", not \"MYRES $*\""
for type in 0x000003 0x00000e 0x000010 0x000018; do
    grep -q "Entry: ID: $type," <<<"$dump" || fail "the stub's resource type $type is missing"
done
