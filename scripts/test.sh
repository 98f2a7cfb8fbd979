#!/usr/bin/env bash
# Installs the dependencies, configures, builds and runs every test, then builds the Windows
# programs and runs their tests under Wine (scripts/test-windows.sh, in build-win/). The fuzz
# harnesses' seeds and regression inputs replay as tests of the normal build (fuzz_replay.*), so
# no second compiler or build tree is needed; scripts/fuzz.sh fuzzes with clang and libFuzzer.
# Usage: scripts/test.sh [build-dir]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 2
cd "$build"
ctest -j 2 --output-on-failure --timeout 300
MOVELO_LINUX_BUILD=$build bash "$root/scripts/test-windows.sh"
