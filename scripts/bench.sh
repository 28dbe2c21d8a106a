#!/bin/sh
# Measures what the setup program adds to the run of the installer it carries:
# builds it around the stand-in installer (the test build's payload), runs it
# and the installer alone in turn, A B A B, in one throwaway Wine prefix with a
# desktop (a running wineserver and a window of its own kept open), and prints
# one table. The runs are taken in ZEK_BENCH_RUNS rounds (7, the least): each
# round runs what a figure compares side by side, and each ratio or
# difference is computed within its round. A figure is the median round's
# value, shown with the lowest and highest round and the median round's
# inputs, so that it follows from what is printed. Its target, where it has
# one, is relative to what the same round measured; a figure that misses it
# is marked. The exit code is non-zero only when a run failed: a missed
# target does not fail the benchmark.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

runs=${ZEK_BENCH_RUNS:-7}
case $runs in '' | *[!0-9]*) runs=7 ;; esac
[ "$runs" -ge 7 ] || runs=7
others=1000
switches="/VERYSILENT /SUPPRESSMSGBOXES /NORESTART"

build=$root/build/test
bench=$build/bench
setup=$build/ZEKFirmwareUpdateTool-2.2.1-Setup.exe
prefix=$build/wineprefix-bench
work=$build/bench-results

say() { echo "bench: $*" >&2; }
fail() {
    say "$*"
    exit 1
}

scripts/install-deps.sh
mkdir -p "$build"
say "building the setup program and the benchmark's programs"
if ! { cmake --preset test && cmake --build --preset test -j "$(nproc)" --target zek_setup_program \
    zek_window_holder zekbench_measure zekbench_empty zekbench_entries zekbench_phases \
    zek_setup_with_fake_installer zek_standin_updater; } \
    >"$build/bench-build.log" 2>&1; then
    cat "$build/bench-build.log" >&2
    fail "the build failed"
fi
payload=$(sed -n 's/^path: //p' "$build/zek_setup_program-installer.txt")
payload_size=$(wc -c <"$payload")
setup_size=$(wc -c <"$setup")

# Wine sees the Linux file system as drive Z:.
windows() { printf 'Z:%s' "$1" | tr / '\\'; }
inprefix() { "$root/tools/wine.sh" "$prefix" run "$@"; }

cleanup() {
    "$root/tools/desktop.sh" "$prefix" stop >/dev/null 2>&1 || true
    # Once its prefix is gone a wineserver can no longer be reached: ask
    # again should the first request have left it running.
    timeout 10 "$root/tools/wine.sh" "$prefix" wait >/dev/null 2>&1 ||
        "$root/tools/wine.sh" "$prefix" stop >/dev/null 2>&1 || true
    rm -rf "$prefix" "$prefix.lock" "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

cleanup
mkdir -p "$work"
say "starting a Wine prefix with a desktop"
"$root/tools/desktop.sh" "$prefix" start "$build/tests/helpers/windowholder.exe" >&2 ||
    fail "the desktop did not start"

# The installer alone runs from the drive the staged copy is on.
mkdir -p "$prefix/drive_c/zekbench"
cp "$payload" "$prefix/drive_c/zekbench/installer.exe"
installer='C:\zekbench\installer.exe'
product="$prefix/drive_c/Program Files (x86)/ZEK Firmware Update Tool 2.2"
starts=$product/zekupdater-starts.log
# The run stages in the Windows folder's Temp; nothing of it may be in the
# users' temporary folders either.
leftovers() { find "$prefix/drive_c/windows/temp" "$prefix/drive_c/users" -name 'zek22_*' 2>/dev/null; }

# run NAME PROGRAM [ARGUMENT...]: runs a benchmark program in the prefix and
# prints its output; a failure fails the benchmark.
run() {
    name=$1
    shift
    if ! inprefix "$@" </dev/null >"$work/out" 2>"$work/err"; then
        cat "$work/err" >&2
        fail "$name failed"
    fi
    tr -d '\r' <"$work/out"
}

# measure NAME time|peak PROGRAM [ARGUMENT...]: one measured run, which must
# end with exit code 0 and leave no staged copy behind.
measure() {
    name=$1
    shift
    line=$(run "$name" "$bench/zekbench-measure.exe" "$@")
    case " $line" in *" exit=0") ;; *) fail "$name failed: $line" ;; esac
    if [ -n "$(leftovers)" ]; then
        fail "$name left a staging folder or a staged copy in the temporary folder"
    fi
    echo "$line"
}

# The value of KEY= in a line of KEY=VALUE words.
field() { printf '%s\n' "$2" | tr ' ' '\n' | sed -n "s/^$1=//p"; }
sum() { awk 'BEGIN { s = 0; for (i = 1; i < ARGC; ++i) s += ARGV[i]; printf "%.6f\n", s }' "$@"; }

starts_count() { if [ -f "$starts" ]; then wc -l <"$starts"; else echo 0; fi; }

# await_updater NAME COUNT SERIES: waits until the updater that a run started
# has written its line after the COUNT lines before it, and has ended; records
# the process that started it (the desktop's explorer.exe when the start went
# through the desktop's shell) for the series.
await_updater() {
    name=$1
    before=$2
    series=$3
    tries=0
    while [ "$(starts_count)" -le "$before" ]; do
        tries=$((tries + 1))
        [ $tries -le 200 ] || fail "$name did not start the updater"
        sleep 0.05
    done
    tail -n 1 "$starts" | tr -d '\r' | cut -f 4 >>"$work/starters-$series"
    sleep 0.2
}

# The machine of every timed run: the product installed, and the other
# uninstall entries before the product's.
entries() { run "setting $1 other uninstall entries" "$bench/zekbench-entries.exe" others "$1" >/dev/null; }

setup_run() { measure "$1" "$2" "$(windows "$setup")"; }
installer_run() { measure "$1" "$2" "$installer" $switches; }
empty_run() { measure "$1" "$2" "$(windows "$bench/zekbench-empty.exe")"; }

say "installing the product and adding $others other uninstall entries"
installer_run "the first install" time >/dev/null
entries $others

# One unrecorded round first, so that every recorded run finds the files it
# reads in the system's cache.
say "a round to warm up"
before=$(starts_count)
setup_run "the setup run" time >/dev/null
await_updater "the setup run" "$before" warm-up
installer_run "the installer run" time >/dev/null
empty_run "the empty program" time >/dev/null
before=$(starts_count)
run "the steps run" "$bench/zekbench-phases.exe" staging lookup options start >/dev/null
await_updater "the steps run" "$before" warm-up

# step NAME: the milliseconds of that step in the steps run's output $steps.
step() { printf '%s\n' "$steps" | sed -n "s/^$1 //p"; }

i=1
while [ $i -le "$runs" ]; do
    say "T1, T2: round $i of $runs"
    entries $others
    before=$(starts_count)
    a=$(field ms "$(setup_run "setup run $i" time)")
    await_updater "setup run $i" "$before" T1
    entries $others
    b=$(field ms "$(installer_run "installer run $i" time)")
    e=$(field ms "$(empty_run "empty program run $i" time)")
    entries $others
    before=$(starts_count)
    steps=$(run "steps run $i" "$bench/zekbench-phases.exe" staging lookup options start)
    await_updater "steps run $i" "$before" T2
    [ -z "$(leftovers)" ] || fail "steps run $i left a staging folder or a staged copy"
    staging=$(sum "$(step staging-write)" "$(step staging-verify)" "$(step staging-delete)")
    step start-route >>"$work/start-route"
    echo "$i $a $b $e $staging $(step lookup) $(step options) $(step start)" >>"$work/time-rounds"
    i=$((i + 1))
done

i=1
while [ $i -le "$runs" ]; do
    say "M1: round $i of $runs"
    before=$(starts_count)
    whole=$(setup_run "setup run $i under the measurer" peak)
    await_updater "setup run $i under the measurer" "$before" M1
    empty=$(empty_run "empty program run $i under the measurer" peak)
    steps=$(measure "steps run $i under the measurer" peak "$(windows "$bench/zekbench-phases.exe")" \
        staging lookup options)
    before=$(starts_count)
    with_start=$(measure "steps run $i with the start under the measurer" peak \
        "$(windows "$bench/zekbench-phases.exe")" staging lookup options start)
    await_updater "steps run $i with the start under the measurer" "$before" M1-steps
    echo "$i $(field peak "$whole") $(field private "$whole") $(field peak "$empty") $(field private "$empty")" \
        "$(field peak "$steps") $(field peak "$with_start")" >>"$work/memory-rounds"
    i=$((i + 1))
done

i=1
while [ $i -le "$runs" ]; do
    say "S1: round $i of $runs"
    lookups=$i
    for count in 500 5000; do
        entries $((count - 1))
        lookup=$(run "lookup run $i over $count entries" "$bench/zekbench-phases.exe" lookup)
        lookups="$lookups $(printf '%s\n' "$lookup" | sed -n 's/^lookup //p')"
    done
    echo "$lookups" >>"$work/lookup-rounds"
    i=$((i + 1))
done
run "removing the other uninstall entries" "$bench/zekbench-entries.exe" clear >/dev/null

# The setup program around the fake installer of the tests, which installs the
# stand-in updater into a folder of its own and writes MIB mebibytes of output:
# the installer's output is read to its end, and only its end is kept.
fake_setup=$(windows "$build/tests/e2e/setup-with-fake-installer.exe")
chatty_run() {
    ZEK_FAKE_INSTALLER="chatty:$2|C:\zekbench\chatty|$(windows "$build/standin/zekupdater.exe")"
    export ZEK_FAKE_INSTALLER
    measure "$1" peak "$fake_setup"
    unset ZEK_FAKE_INSTALLER
}
i=1
while [ $i -le "$runs" ]; do
    say "M2: round $i of $runs"
    chatty=$(field peak "$(chatty_run "fake setup run $i with 50 MiB of output" 50)")
    quiet=$(field peak "$(chatty_run "fake setup run $i without output" 0)")
    echo "$i $chatty $quiet" >>"$work/output-rounds"
    i=$((i + 1))
done

# The table. Each figure is computed within each round; what is shown is the
# median round's value (the lower middle one for an even count of rounds),
# the lowest and highest round, and the median round's inputs.
per_round() {
    awk "{ print ($2), \$1, (${3:-0}) }" "$1" | sort -g | awk '{ v[NR] = $1; r[NR] = $2; t[NR] = $3 }
        END { m = int((NR + 1) / 2); print v[m], v[1], v[NR], r[m], t[m] }'
}
# round_fields FILE ROUND: the measures of that round.
round_fields() { awk -v r="$2" '$1 == r' "$1"; }
ms() { awk -v v="$1" 'BEGIN { printf "%.1f ms", v }'; }
mib() { awk -v v="$1" 'BEGIN { printf "%.2f MiB", v / 1048576 }'; }
fixed() { awk -v v="$1" 'BEGIN { printf "%.3f", v }'; }
row() {
    printf '%-6s  %-56s %-11s %-23s %-34s %s\n' "$1" "$2" "${3:-}" "${4:-}" "${5:-}" "${6:-}" | sed 's/ *$//'
}
# show FIGURE WHAT FORMAT FILE VALUE [TARGET TARGET-TEXT]: one row of a figure
# in FORMAT (ms, mib or fixed); a median above its round's target is marked.
show() {
    set -- "$1" "$2" "$3" "$4" "$5" "${6:-}" "${7:-}"
    stats=$(per_round "$4" "$5" "${6:-0}")
    set -- "$@" $stats
    # $8 median, $9 lowest, $10 highest, $11 round, $12 target
    target="" mark=""
    if [ -n "$6" ]; then
        target="<= $("$3" "${12}") ($7)"
        mark=$(awk -v v="$8" -v t="${12}" 'BEGIN { if (v > t) print "MISSED" }')
    fi
    row "$1" "$2" "$("$3" "$8")" "$("$3" "$9") .. $("$3" "${10}")" "$target" "$mark"
    median_round=${11}
}
# note TEXT: the median round's inputs, under its figure.
note() { row "" "  median round $median_round: $1"; }
# by_explorer SERIES: how many of the series' updater starts came from the desktop's shell.
by_explorer() { echo "$(grep -cix 'explorer.exe' "$work/starters-$1" || true) of $(wc -l <"$work/starters-$1")"; }

times=$work/time-rounds
memory=$work/memory-rounds
echo
echo "ZEK setup benchmark: $(basename "$setup") around $payload ($payload_size bytes)."
echo "$runs rounds; each round runs A, B, E and the steps S side by side, and each figure is computed"
echo "within its round. Shown: the median round's value, the lowest .. highest round, and the median"
echo "round's inputs. A: the setup program's whole run (install, lookup, options file, updater start)."
echo "B: the installer alone with $switches. E: an empty Windows program."
echo "S: the setup's own steps, timed one by one in one program. A, B and S start with the product"
echo "installed and $others other uninstall entries before its own. Targets are relative to what the"
echo "same round measured; a missed one is marked, and does not fail the benchmark."
echo
row figure "what (from which runs)" median "lowest .. highest" target
show T1 "time overhead A / (B + E) (its target: T2's)" fixed "$times" '$2 / ($3 + $4)'
set -- $(round_fields "$times" "$median_round")
note "$(ms "$2") / ($(ms "$3") + $(ms "$4"))"
show "" "  A: the setup program's whole run" ms "$times" '$2'
row "" "     its updater started by the desktop's explorer.exe" "$(by_explorer T1)"
show "" "  B: the installer alone" ms "$times" '$3'
show "" "  E: the empty program" ms "$times" '$4'
show T2 "the setup program's own time A - B - E" ms "$times" '$2 - $3 - $4' \
    '$5 + $6 + $7 + $8 + 2 * $4' "S + 2 E"
set -- $(round_fields "$times" "$median_round")
note "$(ms "$2") - $(ms "$3") - $(ms "$4"); S $(ms "$(sum "$5" "$6" "$7" "$8")")"
show "" "  S: the steps' sum" ms "$times" '$5 + $6 + $7 + $8'
show "" "     staging: write, verify, delete" ms "$times" '$5'
show "" "     lookup with $others other entries" ms "$times" '$6'
show "" "     options file" ms "$times" '$7'
show "" "     updater start, $(grep -cx shell "$work/start-route" || true) of $runs by a shell" ms "$times" '$8'
row "" "        of those started by the desktop's explorer.exe" "$(by_explorer T2)"
show M1 "peak working set A - E (runs under the measurer)" mib "$memory" '$2 - $4' \
    '$7 - $4 + 1048576' "S with start - E + 1 MiB"
set -- $(round_fields "$memory" "$median_round")
note "$(mib "$2") - $(mib "$4"); S with the start $(mib "$7")"
show "" "  A: peak working set" mib "$memory" '$2'
show "" "  E: peak working set" mib "$memory" '$4'
show "" "  S up to the options file - E" mib "$memory" '$6 - $4'
show "" "  S with the updater start - E" mib "$memory" '$7 - $4'
show "" "  private memory at the end A - E" mib "$memory" '$3 - $5'
row "" "  payload" "$(mib "$payload_size")"
show M2 "peak working set with 50 MiB of installer output" mib "$work/output-rounds" '$2' \
    '$3 + 1048576' "without output + 1 MiB"
set -- $(round_fields "$work/output-rounds" "$median_round")
note "$(mib "$2"); without output $(mib "$3") (fake installer runs)"
show "" "  without output" mib "$work/output-rounds" '$3'
show S1 "findInstallDir over 500 entries, the product's last" ms "$work/lookup-rounds" '$2'
show "" "findInstallDir over 5,000 entries, the product's last" ms "$work/lookup-rounds" '$3'
show "" "ratio 5,000 / 500" fixed "$work/lookup-rounds" '$3 / $2' '11' "linear, 11 x 500's"
set -- $(round_fields "$work/lookup-rounds" "$median_round")
note "$(ms "$3") / $(ms "$2")"
echo "1 $setup_size $payload_size" >"$work/size"
kib() { awk -v v="$1" 'BEGIN { printf "%.1f KiB", v / 1024 }'; }
show Z1 "executable size - payload size" kib "$work/size" '$2 - $3' '327680' "payload + 320 KiB"
