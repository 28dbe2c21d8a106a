#!/bin/sh
# Builds the setup program around the stand-in product's installer, runs it
# under Wine in a new throwaway prefix, and shows what it did.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

scripts/install-deps.sh
cmake --preset demo
cmake --build --preset demo -j "$(nproc)"

build=$root/build/demo
prefix=$build/demo-prefix
wine=$root/tools/wine.sh
# Wine sees the Linux file system as drive Z:.
windows() { printf 'Z:%s' "$1" | tr / '\\'; }
rm -rf "$prefix" "$prefix.lock"
trap '"$wine" "$prefix" stop' EXIT

echo
echo "== Running ZEKFirmwareUpdateTool-2.2.1-Setup.exe in a new Wine prefix ($prefix)"
"$wine" "$prefix" ensure
box=$build/demo-error-box.txt
rm -f "$box"
status=0
"$wine" "$prefix" run "$build/tests/helpers/boxreader.exe" --run \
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
"$wine" "$prefix" reg query 'HKLM\SOFTWARE\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall' /s \
    2>/dev/null | tr -d '\r' | awk '/^HKEY/ {entry = $0; shown = 0}
         /DisplayName|InstallLocation/ && entry ~ /ZEK/ {if (!shown) print entry; shown = 1; print}'

folder="$prefix/drive_c/Program Files (x86)/ZEK Firmware Update Tool 2.2"
echo
echo "== Install folder C:\\Program Files (x86)\\ZEK Firmware Update Tool 2.2"
if [ -d "$folder" ]; then ls -l "$folder"; else echo "missing"; fi
for file in zekupdater.l4j.ini zekupdater-starts.log; do
    if [ -f "$folder/$file" ]; then
        echo
        echo "== $file"
        od -c "$folder/$file" | head -20
    fi
done

echo
echo "== Staged copies left in the temporary folder"
leftovers=$(find "$prefix/drive_c/users" -name 'zek22_inner_*' 2>/dev/null || true)
echo "${leftovers:-none}"
exit $status
