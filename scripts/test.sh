#!/bin/sh
# Builds the setup program, the stand-in product and the tests, runs the
# whole test suite under Wine, and checks the program's sources with
# clang-tidy.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=$root/build/test

. scripts/suiteprefixes.sh

scripts/install-deps.sh
cmake --preset test
cmake --build --preset test -j "$(nproc)"
# The demo's build (the program around the stand-in, without the tests) is
# the README's other command: it must keep building too.
cmake --preset demo >/dev/null
cmake --build --preset demo -j "$(nproc)"
# One test program at a time: they share one wineserver, which Wine 8 has
# been seen to crash under several busy test programs at once.
status=0
ctest --preset test || status=$?
# clang-tidy over the program's sources, about 40 seconds.
scripts/tidy.sh || status=$?
# The fuzz targets of the portable code, about 20 seconds each.
scripts/fuzz.sh || status=$?
exit $status
