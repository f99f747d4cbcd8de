#!/bin/sh
# A small tmpfs that stands in for a full disk, mounted and unmounted around the test that fills
# it. Where mounting is not permitted the mount step says so and succeeds: the test then finds no
# small file system there and reports itself skipped.
# Usage: small_disk.sh mount DIR SIZE | small_disk.sh unmount DIR
set -u
dir=$2
case $1 in
mount)
    mkdir -p "$dir"
    mountpoint -q "$dir" && umount "$dir"
    if ! mount -t tmpfs -o "size=$3,mode=0777" tmpfs "$dir" 2>&1; then
        echo "no small file system at $dir: mounting a tmpfs is not permitted here"
    fi
    ;;
unmount)
    if mountpoint -q "$dir"; then
        umount "$dir" || umount -l "$dir"
    fi
    rmdir "$dir" 2>/dev/null
    ;;
esac
exit 0
