#!/usr/bin/env bash
# Runs a Windows program of the cross build under wine64: the test runner's emulator. The prefix
# comes from WINEPREFIX (scripts/test-windows.sh makes a fresh one per run and keeps a wineserver
# alive in it, so that each program starts in a fraction of a second).
#
# The program writes into a file, which is printed once it ends: Wine's own helper processes,
# started on demand by a program, inherit its output and would hold the test runner's pipe open
# long after the program ended.
#
# A test program prints its first line as it starts. Once, on a loaded machine, Wine gave up
# before that (a failure status, no output at all); such a start is said and tried once more, so that a
# loader hiccup is not read as a failed test while a program that fails by itself still fails.
set -uo pipefail
export WINEDEBUG=${WINEDEBUG:--all}
: "${WINEPREFIX:?WINEPREFIX must name the prefix made by scripts/test-windows.sh}"
export WINEPREFIX
out=$(mktemp "${TMPDIR:-/tmp}/movelo-wine-out-XXXXXX")
/usr/lib/wine/wine64 "$@" >"$out" 2>&1 </dev/null
status=$?
if [ "$status" != 0 ] && [ ! -s "$out" ]; then
  echo "wine-run: $1 ended with status $status before printing anything; starting it once more"
  /usr/lib/wine/wine64 "$@" >"$out" 2>&1 </dev/null
  status=$?
fi
cat "$out"
rm -f "$out"
exit "$status"
