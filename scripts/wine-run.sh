#!/usr/bin/env bash
# Runs a Windows program of the cross build under wine64: the test runner's emulator. The prefix
# comes from WINEPREFIX (scripts/test-windows.sh makes a fresh one per run and keeps a wineserver
# alive in it, so that each program starts in a fraction of a second).
set -euo pipefail
export WINEDEBUG=${WINEDEBUG:--all}
: "${WINEPREFIX:?WINEPREFIX must name the prefix made by scripts/test-windows.sh}"
export WINEPREFIX
exec /usr/lib/wine/wine64 "$@"
