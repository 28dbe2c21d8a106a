#!/bin/sh
# Builds the tests with the program counting what they run of it (the
# preset "coverage" in build/coverage-build), runs the whole suite under
# Wine, and prints the lines, branches and functions run of each file of the
# program, of each of its folders and of the whole. The report with each
# line's counts is build/coverage/index.html. A developer's command: the
# suite's own command is scripts/test.sh.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=$root/build/coverage-build
report=$root/build/coverage

. scripts/suiteprefixes.sh

scripts/install-deps.sh
cmake --preset coverage
cmake --build --preset coverage -j "$(nproc)"

# Each run counts afresh. An instrumented program writes its counts to the
# absolute Unix path of its object file, which Wine reads on the current
# drive; with the prefix Z: (the Unix root) they land beside the build's
# notes whatever folder the program runs in.
find "$build" -name '*.gcda' -delete
status=0
GCOV_PREFIX=Z: ctest --preset coverage || status=$?

rm -rf "$report"
mkdir -p "$report"
# Exception branches (a call that may throw, in practice when memory runs
# out) are left out: the program throws nothing on purpose, and its run out
# of memory is one path of its own, counted as lines. The prefixes are not
# searched: their drive Z: is the whole Unix file system.
gcovr --root "$root" --object-directory "$build" "$build" \
    --gcov-executable i686-w64-mingw32-gcov \
    --exclude-directories '.*/wineprefix[^/]*$' \
    --filter '(main|installer|installfolder|launch|platform|common)/' \
    --exclude-throw-branches --exclude-unreachable-branches \
    --html-details "$report/index.html" --html-title "ZEK Firmware Update Tool Setup: coverage of the tests" \
    --json-summary "$report/summary.json" --print-summary >/dev/null
/usr/bin/python3 coverage/table.py "$report/summary.json"
echo "coverage: each line's counts in $report/index.html"
if [ $status -ne 0 ]; then
    echo "coverage: the suite failed (ctest status $status); what failed counts less" >&2
fi
exit $status
