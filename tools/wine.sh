#!/bin/sh
# Runs Windows programs in a throwaway Wine prefix (never ~/.wine).
#   wine.sh PREFIX ensure          create and configure the prefix when missing
#   wine.sh PREFIX start [HOLDER ARGS...]
#                                  end a wineserver of the prefix that is still
#                                  running or ending, ensure, then keep a new one
#                                  running; with HOLDER
#                                  (tests/helpers/windowholder.exe), also keep
#                                  HOLDER ARGS... READY-FILE running, which keeps
#                                  a window open, and return once it has written
#                                  READY-FILE
#   wine.sh PREFIX run PROGRAM...  run a program (ensures the prefix first)
#   wine.sh PREFIX reg ARGS...     run Wine's reg tool
#   wine.sh PREFIX stop            end the prefix's wineserver and its programs,
#                                  and wait until they have ended
#   wine.sh PREFIX wait            wait until the prefix's wineserver has ended
#   wine.sh PREFIX delete          stop, then delete the prefix and its lock file
# A prefix is made with Wine's null window driver (windows off-screen, no X
# display needed) unless ZEK_WINE_GRAPHICS=x11 is set when it is made; the
# X display of such a prefix is the one named in PREFIX/.zek-display
# (tools/desktop.sh starts it). A prefix made with ZEK_WINE_NODESKTOP=1 never
# starts Wine's desktop process (explorer.exe), so it has no desktop shell
# to ask, as a system whose desktop shell is not running.
set -eu

# As root, Wine (its server, which opens files for its programs, and every
# program) would write read-only files and folders that a Windows user could
# not: all of it runs without root's override of file permissions.
if [ "$(id -u)" = 0 ] && [ -z "${ZEK_WINE_NO_OVERRIDE:-}" ]; then
    ZEK_WINE_NO_OVERRIDE=1
    export ZEK_WINE_NO_OVERRIDE
    exec setpriv --bounding-set -dac_override,-dac_read_search,-fowner sh "$0" "$@"
fi

prefix=$1
action=$2
shift 2
# Wine takes only an absolute prefix (a relative one made "stop" end nothing).
case $prefix in /*) ;; *) prefix=$PWD/$prefix ;; esac

WINEPREFIX=$prefix
WINEDEBUG=${ZEK_WINEDEBUG:--all}
# ZEK_WINEDLLOVERRIDES adds load orders of a test's own, e.g. "uxtheme=n,b".
WINEDLLOVERRIDES="mscoree,mshtml=${ZEK_WINEDLLOVERRIDES:+;$ZEK_WINEDLLOVERRIDES}"
if [ -f "$prefix/.zek-nodesktop" ] || [ "${ZEK_WINE_NODESKTOP:-}" = 1 ]; then
    WINEDLLOVERRIDES="$WINEDLLOVERRIDES;explorer.exe=d"
fi
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
if [ -f "$prefix/.zek-display" ]; then
    DISPLAY=$(cat "$prefix/.zek-display")
    export DISPLAY
fi

ensure() {
    [ -f "$prefix/.zek-ready" ] && return 0
    mkdir -p "$prefix"
    (
        flock 9
        if [ ! -f "$prefix/.zek-ready" ]; then
            if ! booted=$(wineboot -i 2>&1); then
                echo "wine.sh: wineboot could not create the prefix $prefix:" >&2
                printf '%s\n' "$booted" >&2
                exit 1
            fi
            # Without an X display, windows are created off-screen.
            wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d "${ZEK_WINE_GRAPHICS:-null}" /f \
                >/dev/null 2>&1
            # A crashing program ends with its exception code instead of
            # waiting in the debugger.
            for key in 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
                       'HKLM\Software\Wow6432Node\Microsoft\Windows NT\CurrentVersion\AeDebug'; do
                wine reg add "$key" /v Debugger /d false /f >/dev/null 2>&1
                wine reg add "$key" /v Auto /d 1 /f >/dev/null 2>&1
            done
            [ "${ZEK_WINE_NODESKTOP:-}" = 1 ] && touch "$prefix/.zek-nodesktop"
            wineserver -w
            touch "$prefix/.zek-ready"
        fi
    ) 9>"$prefix.lock"
}

# Ends the prefix's wineserver, with every program and service it runs, and
# waits until it has ended: a server that is still ending when the next one
# should start would leave that start to the first program run after it,
# whose output the services it starts then hold.
stop() {
    [ -d "$prefix" ] || return 0
    wineserver -k 2>/dev/null || true
    if ! timeout 60 wineserver -w; then
        echo "wine.sh: the wineserver of $prefix did not end within 60 s" >&2
        return 1
    fi
}

# Keeps HOLDER ARGS... READY-FILE running, and with its window Wine's desktop
# process. That process otherwise starts with the first window of a program
# and takes that program's standard handles with it: an installer's output
# pipe, which the setup program reads until every holder has closed it, or
# the output of the test program that made the first window.
hold() {
    ready=$prefix/.zek-holder-ready
    rm -f "$ready"
    windows_ready=$(printf 'Z:%s' "$ready" | tr / '\\')
    wine "$@" "$windows_ready" </dev/null >/dev/null 2>&1 &
    holder=$!
    tries=0
    while [ ! -f "$ready" ]; do
        tries=$((tries + 1))
        if ! kill -0 $holder 2>/dev/null; then
            echo "wine.sh: $1 ended before it was ready" >&2
            stop
            exit 1
        fi
        if [ $tries -gt 600 ]; then
            echo "wine.sh: $1 was not ready within 60 s" >&2
            stop
            exit 1
        fi
        sleep 0.1
    done
}

case $action in
    ensure) ensure ;;
    # The server and the services that the first program starts live on: they
    # get no output of ours, or whoever reads it would wait for them.
    start)
        stop
        ensure
        wineserver -p </dev/null >/dev/null 2>&1
        wine cmd.exe /c exit </dev/null >/dev/null 2>&1
        if [ $# -gt 0 ]; then hold "$@"; fi ;;
    run) ensure; exec wine "$@" ;;
    reg) ensure; exec wine reg "$@" ;;
    stop) stop ;;
    wait) [ -d "$prefix" ] && wineserver -w; exit 0 ;;
    delete)
        case $prefix in
            / | "$HOME" | "$HOME/.wine" | "$HOME/.wine/") echo "wine.sh: $prefix is no throwaway prefix" >&2; exit 2 ;;
        esac
        stop
        rm -rf "$prefix" "$prefix.lock" ;;
    *) echo "wine.sh: unknown action $action" >&2; exit 2 ;;
esac
