#!/bin/sh
# Runs clang-tidy with the checks of .clang-tidy over the program's own
# sources (main/, installer/, installfolder/, launch/, platform/, common/;
# not the tests) as the cross compiler builds them: for the 32-bit mingw
# target, with the cross compiler's own include folders, and with the test
# build's compile commands (build/test/compile_commands.json, configured
# when it is missing). JOBS files at a time (all processors unless given).
# Any finding, or a file that does not compile, is printed and makes the
# script exit non-zero. clang-tidy comes from scripts/install-deps.sh.
#
#   scripts/tidy.sh [JOBS]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${1:-$(nproc)}
case $jobs in
    '' | *[!0-9]* | 0) echo "tidy: JOBS must be a positive whole number, not '$jobs'" >&2; exit 2 ;;
esac
build=$root/build/test
[ -f "$build/compile_commands.json" ] || cmake --preset test >/dev/null

# The folders that i686-w64-mingw32-g++-posix searches for <...>, in its
# order: its libstdc++, its own headers, then mingw-w64's.
includes=$(i686-w64-mingw32-g++-posix -E -x c++ - -v </dev/null 2>&1 |
    sed -n '/^#include <\.\.\.> search starts here:/,/^End of search list\./s/^ //p')
[ -n "$includes" ] || { echo "tidy: the cross compiler reported no include folders" >&2; exit 1; }
set -- --extra-arg=--target=i686-w64-mingw32
for folder in $includes; do
    set -- "$@" "--extra-arg=-isystem$(realpath "$folder")"
done

out=$root/build/tidy
rm -rf "$out"
mkdir -p "$out"
find main installer installfolder launch platform common -name '*.cpp' | sort >"$out/files"
count=$(wc -l <"$out/files")
start=$(date +%s)
# Each file's findings go to a log of its own, printed below in the files'
# order, so parallel runs do not mix their lines.
status=0
xargs -P "$jobs" -I '{}' sh -c '
    file=$2
    log="$1/$(echo "$file" | tr / _).log"
    shift 2
    clang-tidy --quiet -p build/test "$@" "$file" >"$log" 2>&1 || : >"$log.failed"
' tidy "$out" '{}' "$@" <"$out/files" || status=$?
while read -r file; do
    log="$out/$(echo "$file" | tr / _).log"
    if [ -e "$log.failed" ]; then
        status=1
        # Less clang's count of all it saw, most of it in system headers.
        sed -E '/^[0-9]+ (warnings?|errors?)( and [0-9]+ errors?)? generated\.$/d' "$log"
    fi
done <"$out/files"
seconds=$(( $(date +%s) - start ))
if [ $status -ne 0 ]; then
    echo "tidy: findings in the files above ($count files checked in $seconds s, logs in $out)" >&2
    exit 1
fi
echo "tidy: no findings in $count files ($seconds s, $jobs at a time)"
