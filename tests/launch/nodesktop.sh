#!/bin/sh
# A throwaway prefix in which Wine's desktop process (explorer.exe) cannot
# start: there is no desktop shell to ask, as on a system whose desktop
# shell is not running.
#   nodesktop.sh PREFIX run PROGRAM...   run PROGRAM in a new session of the prefix
#   nodesktop.sh PREFIX stop             end the prefix's wineserver and its programs
set -eu

prefix=$1
action=$2
shift 2
wine_sh=$(cd "$(dirname "$0")/../.." && pwd)/tools/wine.sh

case $action in
    run)
        "$wine_sh" "$prefix" ensure
        # A desktop process of an earlier session must not answer.
        "$wine_sh" "$prefix" stop
        WINEPREFIX=$prefix
        WINEDEBUG=${ZEK_WINEDEBUG:--all}
        WINEDLLOVERRIDES="mscoree,mshtml=;explorer.exe=d"
        export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
        exec wine "$@" ;;
    stop) exec "$wine_sh" "$prefix" stop ;;
    *) echo "nodesktop.sh: unknown action $action" >&2; exit 2 ;;
esac
