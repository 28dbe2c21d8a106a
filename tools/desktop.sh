#!/bin/sh
# A throwaway Wine prefix with a desktop: an X display of its own (Xvfb) and
# Wine's X11 driver, so that Wine's desktop process runs and serves the
# desktop's shell objects as Windows' own shell does.
#   desktop.sh PREFIX start HOLDER [WIDTHxHEIGHT [DPI]]
#                                    start Xvfb with a screen of that size (1024x768
#                                    unless given), the prefix's wineserver with that
#                                    DPI (LogPixels, 96 unless given) and HOLDER
#                                    (tests/helpers/windowholder.exe), which keeps a
#                                    window open; returns once the desktop's shell answers
#   desktop.sh PREFIX stop           end the prefix's programs, its wineserver and Xvfb
set -eu

prefix=$1
action=$2
here=$(cd "$(dirname "$0")" && pwd)
wine_sh=$here/wine.sh

stop() {
    "$wine_sh" "$prefix" stop
    if [ -f "$prefix/.zek-xvfb-pid" ]; then
        kill "$(cat "$prefix/.zek-xvfb-pid")" 2>/dev/null || true
        rm -f "$prefix/.zek-xvfb-pid"
    fi
    rm -f "$prefix/.zek-display"
}

# The DPI that Wine's programs see is read when the wineserver starts: set
# it, when it changes, before the server that the desktop runs on.
set_dpi() {
    dpi=$1
    [ "$(cat "$prefix/.zek-dpi" 2>/dev/null || echo 96)" = "$dpi" ] && return 0
    for key in 'HKCU\Control Panel\Desktop' 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
        ZEK_WINE_GRAPHICS=x11 "$wine_sh" "$prefix" reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f \
            </dev/null >/dev/null 2>&1
    done
    "$wine_sh" "$prefix" stop
    echo "$dpi" >"$prefix/.zek-dpi"
}

start() {
    holder=$1
    size=${2:-1024x768}
    stop
    mkdir -p "$prefix"
    # Xvfb picks a free display and writes its number once it accepts clients.
    number_file=$prefix/.zek-xvfb-number
    rm -f "$number_file"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$number_file" </dev/null >/dev/null 2>&1 &
    echo $! >"$prefix/.zek-xvfb-pid"
    tries=0
    while [ ! -s "$number_file" ]; do
        tries=$((tries + 1))
        if [ $tries -gt 100 ] || ! kill -0 "$(cat "$prefix/.zek-xvfb-pid")" 2>/dev/null; then
            echo "desktop.sh: Xvfb did not start" >&2
            stop
            exit 1
        fi
        sleep 0.1
    done
    echo ":$(cat "$number_file")" >"$prefix/.zek-display"
    rm -f "$number_file"
    set_dpi "${3:-96}"

    # The holder lives until the wineserver ends it; it is ready once the
    # desktop's shell answers.
    if ! ZEK_WINE_GRAPHICS=x11 "$wine_sh" "$prefix" start "$holder"; then
        echo "desktop.sh: the desktop's shell did not answer" >&2
        stop
        exit 1
    fi
}

case $action in
    start) start "$3" "${4:-}" "${5:-}" ;;
    stop) stop ;;
    *) echo "desktop.sh: unknown action $action" >&2; exit 2 ;;
esac
