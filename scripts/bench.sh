#!/bin/sh
# Measures what the setup program adds to the run of the installer it carries:
# builds it around the stand-in installer (the test build's payload), runs it
# and the installer alone in turn, A B A B, in one throwaway Wine prefix with a
# desktop (a running wineserver and a window of its own kept open), and prints
# one table. Each figure is the median of ZEK_BENCH_RUNS runs (7, the least).
# The exit code is non-zero only when a run failed: the figures are shown, not
# judged.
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
temp=$prefix/drive_c/users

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
    if [ -n "$(find "$temp" -name 'zek22_*' 2>/dev/null)" ]; then
        fail "$name left a staging folder or a staged copy in the temporary folder"
    fi
    echo "$line"
}

# The value of KEY= in a line of KEY=VALUE words.
field() { printf '%s\n' "$2" | tr ' ' '\n' | sed -n "s/^$1=//p"; }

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

median() {
    sort -g "$1" | awk '{ v[NR] = $1 }
        END { printf "%.6f\n", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

setup_run() { measure "$1" "$2" "$(windows "$setup")"; }
installer_run() { measure "$1" "$2" "$installer" $switches; }
empty_run() { measure "$1" "$2" "$(windows "$bench/zekbench-empty.exe")"; }

say "installing the product and adding $others other uninstall entries"
installer_run "the first install" time >/dev/null
entries $others

# One unrecorded round first, so that every recorded run finds the files it
# reads in the system's cache.
say "T1: a round to warm up"
before=$(starts_count)
setup_run "the setup run" time >/dev/null
await_updater "the setup run" "$before" warm-up
installer_run "the installer run" time >/dev/null
empty_run "the empty program" time >/dev/null

i=1
while [ $i -le "$runs" ]; do
    say "T1: round $i of $runs"
    entries $others
    before=$(starts_count)
    a=$(field ms "$(setup_run "setup run $i" time)")
    await_updater "setup run $i" "$before" T1
    entries $others
    b=$(field ms "$(installer_run "installer run $i" time)")
    e=$(field ms "$(empty_run "empty program run $i" time)")
    echo "$a" >>"$work/a"
    echo "$b" >>"$work/b"
    echo "$e" >>"$work/e"
    awk -v a="$a" -v b="$b" -v e="$e" 'BEGIN { print a / (b + e) }' >>"$work/ratio"
    awk -v a="$a" -v b="$b" -v e="$e" 'BEGIN { print a - b - e }' >>"$work/own"
    i=$((i + 1))
done

i=1
while [ $i -le "$runs" ]; do
    say "M1: round $i of $runs"
    before=$(starts_count)
    line=$(setup_run "setup run $i under the measurer" peak)
    await_updater "setup run $i under the measurer" "$before" M1
    field peak "$line" >>"$work/a-peak"
    field private "$line" >>"$work/a-private"
    line=$(empty_run "empty program run $i under the measurer" peak)
    field peak "$line" >>"$work/e-peak"
    field private "$line" >>"$work/e-private"
    line=$(measure "steps run $i under the measurer" peak "$(windows "$bench/zekbench-phases.exe")" \
        staging lookup options)
    field peak "$line" >>"$work/steps-peak"
    before=$(starts_count)
    line=$(measure "steps run $i with the start under the measurer" peak "$(windows "$bench/zekbench-phases.exe")" \
        staging lookup options start)
    await_updater "steps run $i with the start under the measurer" "$before" M1-steps
    field peak "$line" >>"$work/steps-start-peak"
    i=$((i + 1))
done

i=1
while [ $i -le "$runs" ]; do
    say "T2: the setup's own steps, round $i of $runs"
    entries $others
    before=$(starts_count)
    steps=$(run "steps run $i" "$bench/zekbench-phases.exe" staging lookup options start)
    await_updater "steps run $i" "$before" T2
    [ -z "$(find "$temp" -name 'zek22_*' 2>/dev/null)" ] || fail "steps run $i left a staging folder or a staged copy"
    for step in staging-write staging-verify staging-delete lookup options start start-route; do
        printf '%s\n' "$steps" | sed -n "s/^$step //p" >>"$work/step-$step"
    done
    i=$((i + 1))
done

i=1
while [ $i -le "$runs" ]; do
    say "S1: round $i of $runs"
    for count in 500 5000; do
        entries $((count - 1))
        lookup=$(run "lookup run $i over $count entries" "$bench/zekbench-phases.exe" lookup)
        printf '%s\n' "$lookup" | sed -n 's/^lookup //p' >>"$work/lookup-$count"
    done
    awk -v small="$(tail -n 1 "$work/lookup-500")" -v large="$(tail -n 1 "$work/lookup-5000")" \
        'BEGIN { print large / small }' >>"$work/lookup-ratio"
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
    field peak "$(chatty_run "fake setup run $i with 50 MiB of output" 50)" >>"$work/chatty-peak"
    field peak "$(chatty_run "fake setup run $i without output" 0)" >>"$work/quiet-peak"
    i=$((i + 1))
done

# The table.
ms() { awk -v v="$1" 'BEGIN { printf "%.1f ms", v }'; }
mib() { awk -v v="$1" 'BEGIN { printf "%.2f MiB", v / 1048576 }'; }
fixed() { awk -v v="$1" -v d="$2" 'BEGIN { printf "%.*f", d, v }'; }
sum() { awk 'BEGIN { s = 0; for (i = 1; i < ARGC; ++i) s += ARGV[i]; printf "%.6f\n", s }' "$@"; }
difference() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f\n", a - b }'; }
row() { printf '%-6s  %-58s %-12s %s\n' "$1" "$2" "${3:-}" "${4:-}"; }
# by_explorer SERIES: how many of the series' updater starts came from the desktop's shell.
by_explorer() { echo "$(grep -cix 'explorer.exe' "$work/starters-$1" || true) of $(wc -l <"$work/starters-$1")"; }

own=$(median "$work/own")
share() { awk -v part="$1" -v whole="$own" 'BEGIN { if (whole > 0) printf "%.0f%% of T2", 100 * part / whole }'; }
staging=$(sum "$(median "$work/step-staging-write")" "$(median "$work/step-staging-verify")" \
    "$(median "$work/step-staging-delete")")
lookup=$(median "$work/step-lookup")
options=$(median "$work/step-options")
start=$(median "$work/step-start")
rest=$(difference "$own" "$(sum "$staging" "$lookup" "$options" "$start")")
a_peak=$(median "$work/a-peak")
e_peak=$(median "$work/e-peak")
a_private=$(median "$work/a-private")
e_private=$(median "$work/e-private")

echo
echo "ZEK setup benchmark: $(basename "$setup") around $payload ($payload_size bytes)."
echo "Each value is the median of $runs runs, taken in turn. A: the setup program's whole run (install,"
echo "lookup, options file, updater start). B: the installer alone with $switches."
echo "E: an empty Windows program. A and B start with the product installed and $others other"
echo "uninstall entries before its own. Targets are shown for reference; the script does not judge."
echo
row figure "what (from which runs)" value target
row T1 "time overhead A / (B + E), per round of A, B, E" "$(fixed "$(median "$work/ratio")" 3)" "<= 1.04"
row "" "  A: the setup program's whole run" "$(ms "$(median "$work/a")")"
row "" "     its updater started by the desktop's explorer.exe" "$(by_explorer T1)"
row "" "  B: the installer alone" "$(ms "$(median "$work/b")")"
row "" "  E: the empty program" "$(ms "$(median "$work/e")")"
row T2 "the setup program's own time A - B - E, per round" "$(ms "$own")"
row "" "  staging: write, verify, delete (steps runs)" "$(ms "$staging")" "$(share "$staging")"
row "" "  lookup with $others other entries (steps runs)" "$(ms "$lookup")" "$(share "$lookup")"
row "" "  options file (steps runs)" "$(ms "$options")" "$(share "$options")"
row "" "  updater start, $(grep -cx shell "$work/step-start-route" || true) of $runs by a shell (steps runs)" \
    "$(ms "$start")" "$(share "$start")"
row "" "     of those started by the desktop's explorer.exe" "$(by_explorer T2)"
row "" "  rest: T2 less the steps (process start, output pipe)" "$(ms "$rest")" "$(share "$rest")"
row M1 "peak working set A - E (runs under the measurer)" "$(mib "$(difference "$a_peak" "$e_peak")")" \
    "<= payload + 1 MiB = $(mib "$(sum "$payload_size" 1048576)")"
row "" "  A: peak working set; E: peak working set" "$(mib "$a_peak")" "$(mib "$e_peak")"
row "" "  steps up to the options file - E (steps runs)" "$(mib "$(difference "$(median "$work/steps-peak")" "$e_peak")")"
row "" "  steps with the updater start - E (steps runs)" \
    "$(mib "$(difference "$(median "$work/steps-start-peak")" "$e_peak")")"
row "" "  private memory at the end A - E" "$(mib "$(difference "$a_private" "$e_private")")"
row "" "  payload" "$(mib "$payload_size")"
chatty_peak=$(median "$work/chatty-peak")
quiet_peak=$(median "$work/quiet-peak")
row M2 "peak working set, 50 MiB of installer output - none" "$(mib "$(difference "$chatty_peak" "$quiet_peak")")" \
    "<= 1.00 MiB"
row "" "  with 50 MiB; without output (fake installer runs)" "$(mib "$chatty_peak")" "$(mib "$quiet_peak")"
row S1 "findInstallDir over 500 entries, the product's last" "$(ms "$(median "$work/lookup-500")")"
row "" "findInstallDir over 5,000 entries, the product's last" "$(ms "$(median "$work/lookup-5000")")" "<= 100 ms"
row "" "ratio 5,000 / 500, per round" "$(fixed "$(median "$work/lookup-ratio")" 2)" "<= 11"
row Z1 "executable size - payload size" "$(awk -v v="$(difference "$setup_size" "$payload_size")" 'BEGIN { printf "%.1f KiB", v / 1024 }')" \
    "<= 300 KiB"
