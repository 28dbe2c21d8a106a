#!/bin/sh
# Builds the setup program, the stand-in product and the tests, and runs the
# whole test suite under Wine.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/install-deps.sh
cmake --preset test
cmake --build --preset test -j "$(nproc)"
status=0
# One test program at a time: they share one wineserver, which Wine 8 has
# been seen to crash under several busy test programs at once.
ctest --preset test || status=$?
# Whatever happened, leave no wineserver of the test prefix behind.
tools/wine.sh "$root/build/test/wineprefix" stop
# The fuzz targets of the portable code, about 20 seconds each.
scripts/fuzz.sh || status=$?
exit $status
