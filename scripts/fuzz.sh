#!/bin/sh
# Builds the fuzz targets of the portable code in common/ (paths, text
# conversion, the box text, the installer's output kept and shown) natively
# with clang's libFuzzer, under AddressSanitizer and
# UndefinedBehaviorSanitizer, into build/fuzz, and runs
# each for SECONDS seconds (20 unless given) from its seed corpus in
# tests/fuzz/corpus. A target's assertions are properties of the code; a
# crash, a sanitizer's report or a property that does not hold is a
# finding: the input stays in build/fuzz, its path is printed, and the
# script exits non-zero. clang and its runtime come from
# scripts/install-deps.sh.
#
#   scripts/fuzz.sh [SECONDS]
#
# A target runs in rounds of at most 30 seconds, each from the corpus the
# earlier ones grew, and a line after each round shows its progress: the
# seconds run of SECONDS, the inputs run so far, and the coverage (libFuzzer's
# cov: code edges, ft: features, corpus: inputs kept) at the round's end.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
case $seconds in
    '' | *[!0-9]* | 0) echo "fuzz: SECONDS must be a whole number above 0, not '$seconds'" >&2; exit 2 ;;
esac
round_seconds=30
out="$root/build/fuzz"
mkdir -p "$out"

# The value after "NAME: " in libFuzzer's last status line of a log.
last_status() {
    grep -E '^#[0-9]+' "$1" | tail -n 1 | sed -n "s/.* $2: \([0-9/a-zA-Z]*\).*/\1/p"
}

status=0
for target in paths text boxtext output; do
    program="$out/fuzz-$target"
    clang++ -std=c++20 -g -O1 -Wall -Wextra -Werror -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
        -I"$root" -o "$program" "$root/tests/fuzz/${target}_fuzz.cpp" \
        "$root/common/paths.cpp" "$root/common/text.cpp" "$root/common/boxtext.cpp" "$root/common/keptoutput.cpp" \
        "$root/common/plaintext.cpp"
    # New inputs go to a corpus in the build folder; the seeds stay as they are.
    corpus="$out/corpus-$target"
    mkdir -p "$corpus"
    log="$out/fuzz-$target.log"
    echo "fuzz: $target for $seconds s"
    done_seconds=0
    runs=0
    while [ $done_seconds -lt "$seconds" ]; do
        round=$((seconds - done_seconds))
        [ $round -le $round_seconds ] || round=$round_seconds
        if ! "$program" -max_total_time="$round" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
                -artifact_prefix="$out/$target-" "$corpus" "$root/tests/fuzz/corpus/$target" >"$log" 2>&1; then
            status=1
            tail -n 30 "$log" >&2
            for finding in "$out/$target-"*; do
                [ -e "$finding" ] && echo "fuzz: $target found a failure; its input: $finding" >&2
            done
            break
        fi
        done_seconds=$((done_seconds + round))
        runs=$((runs + $(sed -n 's/^stat::number_of_executed_units: *//p' "$log")))
        echo "fuzz: $target: $done_seconds of $seconds s, $runs runs," \
            "cov: $(last_status "$log" cov), ft: $(last_status "$log" ft), corpus: $(last_status "$log" corp)"
    done
done
exit $status
