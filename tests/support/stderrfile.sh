#!/bin/sh
# Runs a command with its standard error, and that of every program it
# starts, in FILE, which a test reads back; afterwards shows FILE on
# standard error and removes it.
#   stderrfile.sh FILE COMMAND...
file=$1
shift
status=0
"$@" 2>"$file" || status=$?
cat "$file" >&2
rm -f "$file"
exit $status
