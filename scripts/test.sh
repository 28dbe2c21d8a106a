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
ctest --preset test -j "$(nproc)" || status=$?
# Whatever happened, leave no wineserver of the test prefix behind.
tools/wine.sh "$root/build/test/wineprefix" stop
exit $status
