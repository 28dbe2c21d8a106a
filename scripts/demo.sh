#!/bin/sh
# Builds the setup program around the stand-in product's installer, runs it
# under Wine in a new throwaway prefix with a desktop (an X display of its
# own, Wine's X11 driver and Wine's desktop process, as a user's session has
# them), and shows what it did. The prefix (about 1.3 GiB) is deleted at the
# end, unless the run failed or ZEK_KEEP_PREFIXES=1 is set: then it stays,
# and its path is printed. Ctrl-C ends the demo at once, with everything it
# started, and deletes the prefix (exit code 130).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

build=$root/build/demo
prefix=$build/demo-prefix
wine=$root/tools/wine.sh
desktop=$root/tools/desktop.sh
# Wine sees the Linux file system as drive Z:.
windows() { printf 'Z:%s' "$1" | tr / '\\'; }

# A step that starts Wine or X programs runs in a process group of its own,
# which Ctrl-C does not reach: the demo's wait for it ends at once, and the
# demo ends the whole group.
step_pid=""
step() {
    setsid "$@" &
    step_pid=$!
    step_status=0
    wait "$step_pid" || step_status=$?
    step_pid=""
    return $step_status
}

# Whatever ends the demo (its end, a failure, Ctrl-C), its X display and
# wineserver end with it.
finish() {
    code=$?
    "$desktop" "$prefix" stop || true
    if [ "${ZEK_KEEP_PREFIXES:-}" = 1 ]; then
        echo "demo: kept the prefix $prefix (ZEK_KEEP_PREFIXES=1)"
    elif [ "$code" -ne 0 ] && [ "$code" -ne 130 ] && [ "$code" -ne 143 ]; then
        echo "demo: kept the prefix $prefix of the failed run"
    else
        "$wine" "$prefix" delete
        echo "demo: deleted the prefix $prefix (ZEK_KEEP_PREFIXES=1 keeps it)"
    fi
}
interrupted() {
    trap '' INT TERM
    echo >&2
    echo "demo: interrupted; ending what it started" >&2
    if [ -n "$step_pid" ]; then kill -s TERM -- -"$step_pid" 2>/dev/null || true; fi
    exit "$1"
}
trap finish EXIT
trap 'interrupted 130' INT
trap 'interrupted 143' TERM

scripts/install-deps.sh
cmake --preset demo
cmake --build --preset demo -j "$(nproc)"
# The build's own prefix only compiled the stand-in's installer.
[ "${ZEK_KEEP_PREFIXES:-}" = 1 ] || step "$wine" "$build/wineprefix" delete
step "$wine" "$prefix" delete

echo
echo "== Starting a desktop in a new Wine prefix ($prefix)"
step "$desktop" "$prefix" start "$build/tests/helpers/windowholder.exe"
echo "display $(cat "$prefix/.zek-display"), Wine's desktop process is up"

echo
echo "== Running ZEKFirmwareUpdateTool-2.2.1-Setup.exe"
box=$build/demo-error-box.txt
rm -f "$box"
status=0
step "$wine" "$prefix" run "$build/tests/helpers/boxreader.exe" --run \
    "$(windows "$build/ZEKFirmwareUpdateTool-2.2.1-Setup.exe")" "$(windows "$box")" || status=$?
echo "exit code: $status"
if [ -f "$box" ]; then
    echo "error box:"
    sed 's/^/    /' "$box"
    echo
else
    echo "error box: none"
fi

echo
echo "== Uninstall entries of the product (32-bit uninstall key)"
entries=$build/demo-uninstall-entries.txt
step "$wine" "$prefix" reg query 'HKLM\SOFTWARE\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall' /s \
    >"$entries" 2>/dev/null || true
tr -d '\r' <"$entries" | awk '/^HKEY/ {entry = $0; shown = 0}
         /DisplayName|InstallLocation/ && entry ~ /ZEK/ {if (!shown) print entry; shown = 1; print}'

folder="$prefix/drive_c/Program Files (x86)/ZEK Firmware Update Tool 2.2"
echo
echo "== Install folder C:\\Program Files (x86)\\ZEK Firmware Update Tool 2.2"
if [ -d "$folder" ]; then ls -l "$folder"; else echo "missing"; fi

ini=$folder/zekupdater.l4j.ini
echo
echo "== zekupdater.l4j.ini, the Windows 11 compatibility file"
if [ -f "$ini" ]; then
    echo "$(wc -c <"$ini") bytes:"
    od -c "$ini"
else
    echo "missing"
fi

# The desktop's shell starts the updater on its own time: wait for its record.
log=$folder/zekupdater-starts.log
tries=0
while [ -d "$folder" ] && [ ! -s "$log" ] && [ $tries -lt 100 ]; do
    tries=$((tries + 1))
    sleep 0.1
done
echo
echo "== Starts of the updater (the stand-in zekupdater.exe records each one)"
if [ -s "$log" ]; then
    ini_hex=$( [ -f "$ini" ] && od -An -v -tx1 "$ini" | tr -d ' \n' || echo -)
    tr -d '\r' <"$log" | while IFS="$(printf '\t')" read -r command_line working_folder read_hex parent; do
        echo "started by:     $parent"
        echo "working folder: $working_folder"
        echo "command line:   $command_line"
        if [ "$read_hex" = "$ini_hex" ]; then
            echo "options file:   read at its start, the same $(wc -c <"$ini") bytes"
        else
            echo "options file:   read at its start as $read_hex (hex)"
        fi
    done
else
    echo "none"
fi

echo
echo "== Staging folders and staged copies left in the Windows Temp (where the run stages) or the users' temporary folders"
leftovers=$(find "$prefix/drive_c/windows/temp" "$prefix/drive_c/users" -name 'zek22_*' 2>/dev/null || true)
echo "${leftovers:-none}"
exit $status
