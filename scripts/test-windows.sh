#!/usr/bin/env bash
# The Windows suite: builds the Windows programs with mingw-w64 (scripts/windows-deps.sh builds
# or finds their libraries) and runs their tests under Wine in a fresh prefix, within a time limit
# of their own (the build is not counted: a cold build's time is not a hang), so that a hang under
# Wine cannot use up the whole run. Ends with one line:
# "Windows suite: N passed, N failed".
# The download tests' servers (nginx, the fault server) run on the Linux side: the test-server
# broker of the Linux build (tests/servers/TestServerBroker.cpp) is started here before the tests
# and stopped after them, also on failure; the Windows tests reach it on loopback.
# The window tests show real Win32 windows: one Xvfb (no window manager) is started for the suite
# before the wineserver, so that Wine's display driver finds it, and stopped with it.
# Usage: scripts/test-windows.sh [build-dir [ctest arguments...]]   (default: build-win, every test;
# the Linux build is MOVELO_LINUX_BUILD, default build, configured here when it is not yet).
# For example: scripts/test-windows.sh build-win -R WholeProgram
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-win}
shift $(($# > 0 ? 1 : 0))
linux_build=${MOVELO_LINUX_BUILD:-$root/build}
limit=${MOVELO_WINDOWS_TIME_LIMIT:-1800}

deps=$(bash "$root/scripts/windows-deps.sh")
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DMOVELO_WIN_DEPS="$deps" \
  -DMOVELO_BENCH=OFF -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/wine-run.sh" >/dev/null
cmake --build "$build" -j 2
[ -f "$linux_build/build.ninja" ] || cmake -S "$root" -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$linux_build" -j 2 --target movelo-test-broker

start=$SECONDS
# One fresh prefix per run, and one wineserver kept alive across the test programs.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/movelo-wine-XXXXXX")
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all
wineserver=/usr/lib/wine/wineserver64
broker_pid=
xvfb_pid=
cleanup() {
  if [ -n "$broker_pid" ]; then
    kill "$broker_pid" 2>/dev/null || true
    wait "$broker_pid" 2>/dev/null || true
  fi
  "$wineserver" -k >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it once it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  if grep -q . "$scratch/display" 2>/dev/null || ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
  sleep 0.1
done
if ! grep -q . "$scratch/display" 2>/dev/null; then
  echo "Xvfb did not start:" >&2
  cat "$scratch/xvfb.log" >&2
  echo "Windows suite: 0 passed, 1 failed"
  exit 1
fi
export DISPLAY=:$(head -n1 "$scratch/display")

mkdir -p "$WINEPREFIX"
"$wineserver" -p  # detaches, and stays until cleanup ends it
/usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true

# The servers for the download tests; the broker writes its port once it listens.
mkdir -p "$scratch/broker"
"$linux_build/bin/movelo-test-broker" "$scratch/broker" "$scratch/broker.port" >"$scratch/broker.log" 2>&1 &
broker_pid=$!
for _ in $(seq 300); do
  if [ -s "$scratch/broker.port" ] || ! kill -0 "$broker_pid" 2>/dev/null; then break; fi
  sleep 0.1
done
if [ ! -s "$scratch/broker.port" ]; then
  echo "test-server broker did not start:" >&2
  cat "$scratch/broker.log" >&2
  echo "Windows suite: 0 passed, 1 failed"
  exit 1
fi
export MOVELO_TEST_BROKER=127.0.0.1:$(cat "$scratch/broker.port")

left=$((limit - (SECONDS - start)))
((left > 60)) || left=60
status=0
# One test program at a time: Wine shares one server among them, and the suite is short.
timeout --kill-after=30 "$left" ctest --test-dir "$build" --output-on-failure --timeout 300 "$@" | tee "$scratch/ctest.log" ||
  status=$?
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$scratch/ctest.log" | tail -1 || true)
if [ -n "$summary" ]; then
  failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")
  total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$summary")
  echo "Windows suite: $((total - failed)) passed, $failed failed"
else
  echo "Windows suite: stopped after ${left} s without a result (time limit ${limit} s)"
  status=1
fi
exit "$status"
