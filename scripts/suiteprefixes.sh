# Sourced by the scripts that run the suite, with $build naming its build
# folder. Whatever ends the run (the end of the suite, a failure, Ctrl-C),
# it leaves no wineserver of the suite's prefixes and no X display of the
# tests behind, so that the next run starts afresh.
stop_prefixes() {
    tools/desktop.sh "$build/wineprefix-desktop" stop || true
    for prefix in wineprefix wineprefix-nodesktop; do
        tools/wine.sh "$build/$prefix" stop || true
    done
}
trap stop_prefixes EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
