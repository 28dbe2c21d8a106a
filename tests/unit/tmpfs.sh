#!/bin/sh
# tmpfs.sh mount DIR SIZE | tmpfs.sh unmount DIR
# Mounts a small tmpfs at DIR for a full-disk test, with a file ".mounted"
# in it that tells the test it is there. Mounting needs root: without it the
# folder stays an ordinary one, the test skips, and this still succeeds.
set -u
action=$1
dir=$2

case $action in
    mount)
        mkdir -p "$dir"
        if mountpoint -q "$dir"; then umount "$dir"; fi
        rm -f "$dir/.mounted"
        if mount -t tmpfs -o "size=$3,mode=0755" zek-unit-tmpfs "$dir"; then
            touch "$dir/.mounted"
            echo "tmpfs of $3 mounted at $dir"
        else
            echo "no tmpfs mounted at $dir: its full-disk test will skip"
        fi ;;
    unmount)
        if mountpoint -q "$dir"; then umount "$dir"; fi
        rm -f "$dir/.mounted"
        rmdir "$dir" 2>/dev/null ;;
    *)
        echo "tmpfs.sh: unknown action $action" >&2
        exit 2 ;;
esac
exit 0
