#!/bin/sh
# Builds the setup program, the stand-in product and the tests, runs the
# whole test suite under Wine, checks the program's sources with clang-tidy
# and runs the fuzz targets; at the end it prints how long each of these
# took. The suite's Wine prefixes are deleted when their tests passed (see
# scripts/suiteprefixes.sh).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
build=$root/build/test

. scripts/suiteprefixes.sh

times=""
started=$(date +%s)
took() {
    now=$(date +%s)
    times="$times${times:+, }$1 $((now - started)) s"
    started=$now
}

scripts/install-deps.sh
cmake --preset test
cmake --build --preset test -j "$(nproc)"
# The demo's build (the program around the stand-in, without the tests) is
# the README's other command: it must keep building too. Its prefix only
# compiled the stand-in's installer.
cmake --preset demo >/dev/null
cmake --build --preset demo -j "$(nproc)"
[ "${ZEK_KEEP_PREFIXES:-}" = 1 ] || tools/wine.sh "$root/build/demo/wineprefix" delete
took build
# One test program at a time: they share one wineserver, which Wine 8 has
# been seen to crash under several busy test programs at once.
status=0
ctest --preset test || status=$?
took ctest
scripts/tidy.sh || status=$?
took clang-tidy
scripts/fuzz.sh || status=$?
took fuzz
echo "test: $times"
exit $status
