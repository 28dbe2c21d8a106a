#!/bin/sh
# Compiles the stand-in installer with the Inno Setup compiler under Wine.
#   compile-installer.sh WINE_SH PREFIX ISCC SCRIPT UPDATER OUTPUT_DIR
set -eu
wine_sh=$1 prefix=$2 iscc=$3 script=$4 updater=$5 output_dir=$6

# Wine sees the Linux file system as drive Z:.
windows() { printf 'Z:%s' "$1" | tr / '\\'; }

status=0
"$wine_sh" "$prefix" run "$iscc" /Q "/DUpdaterExe=$(windows "$updater")" \
    "/O$(windows "$output_dir")" "$(windows "$script")" || status=$?
"$wine_sh" "$prefix" wait
exit $status
