# Sourced by the scripts that run the suite, with $build naming its build
# folder. Whatever ends the run (the end of the suite, a failure, Ctrl-C),
# it leaves no wineserver of the suite's prefixes, no X display and no
# tmpfs of the tests behind. Each prefix (about 1.3 GiB) is then deleted,
# unless a test that used it failed or ZEK_KEEP_PREFIXES=1 is set: then it
# is kept, its path printed, and the next run uses it again.
suite_prefixes="$build/wineprefix $build/wineprefix-desktop $build/wineprefix-nodesktop"
# Failures of an earlier run are not this run's.
rm -f "$build/Testing/Temporary/LastTestsFailed.log"

stop_prefixes() {
    tools/desktop.sh "$build/wineprefix-desktop" stop || true
    for prefix in $suite_prefixes; do
        tools/wine.sh "$prefix" stop || true
    done
    awk -v folder="$build/" '$1 == "zek-unit-tmpfs" && index($2, folder) == 1 {print $2}' /proc/mounts |
        while read -r mounted; do sh tests/unit/tmpfs.sh unmount "$mounted" || true; done
}

delete_prefixes() {
    kept=$(/usr/bin/python3 tools/failedprefixes.py ctest "$build" $suite_prefixes) ||
        kept=$suite_prefixes
    [ "${ZEK_KEEP_PREFIXES:-}" = 1 ] && kept=$suite_prefixes
    for prefix in $suite_prefixes; do
        [ -d "$prefix" ] || continue
        if printf '%s\n' "$kept" | grep -qxF "$prefix"; then
            if [ "${ZEK_KEEP_PREFIXES:-}" = 1 ]; then
                echo "suite: kept the prefix $prefix (ZEK_KEEP_PREFIXES=1)"
            else
                echo "suite: kept the prefix $prefix, which a failed test used"
            fi
        else
            tools/wine.sh "$prefix" delete
        fi
    done
}

end_suite() {
    stop_prefixes
    delete_prefixes
}
trap end_suite EXIT
trap 'echo "suite: interrupted" >&2; exit 130' INT
trap 'echo "suite: ended by SIGTERM" >&2; exit 143' TERM
