#!/bin/sh
# A throwaway Wine prefix with a desktop: an X display of its own (Xvfb) and
# Wine's X11 driver, so that Wine's desktop process runs and serves the
# desktop's shell objects as Windows' own shell does.
#   desktop.sh PREFIX start HOLDER [WIDTHxHEIGHT [DPI [FONT]]]
#                                    start Xvfb with a screen of that size (1024x768
#                                    unless given), the prefix's wineserver with that
#                                    DPI (LogPixels, 96 unless given), a message font
#                                    FONT pixels high (Tahoma; Wine's own unless given
#                                    or 0) and HOLDER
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

# A user's larger message font, as the display settings write it: a
# LOGFONTW of Tahoma, FONT pixels high, under WindowMetrics; 0 takes Wine's
# own again.
set_font() {
    font=$1
    [ "$(cat "$prefix/.zek-font" 2>/dev/null || echo 0)" = "$font" ] && return 0
    key='HKCU\Control Panel\Desktop\WindowMetrics'
    if [ "$font" = 0 ]; then
        ZEK_WINE_GRAPHICS=x11 "$wine_sh" "$prefix" reg delete "$key" /v MessageFont /f </dev/null >/dev/null 2>&1
    else
        logfont=$(python3 -c 'import struct, sys
face = "Tahoma".encode("utf-16-le").ljust(64, b"\0")
print((struct.pack("<5l8B", -int(sys.argv[1]), 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0) + face).hex())' "$font")
        ZEK_WINE_GRAPHICS=x11 "$wine_sh" "$prefix" reg add "$key" /v MessageFont /t REG_BINARY /d "$logfont" /f \
            </dev/null >/dev/null 2>&1
    fi
    "$wine_sh" "$prefix" stop
    echo "$font" >"$prefix/.zek-font"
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
    set_font "${4:-0}"

    # The holder lives until the wineserver ends it; it is ready once the
    # desktop's shell answers.
    if ! ZEK_WINE_GRAPHICS=x11 "$wine_sh" "$prefix" start "$holder"; then
        echo "desktop.sh: the desktop's shell did not answer" >&2
        stop
        exit 1
    fi
}

case $action in
    start) start "$3" "${4:-}" "${5:-}" "${6:-}" ;;
    stop) stop ;;
    *) echo "desktop.sh: unknown action $action" >&2; exit 2 ;;
esac
