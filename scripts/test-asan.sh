#!/usr/bin/env bash
# Builds test programs with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/ and
# runs them; a memory error, a leak or undefined behaviour fails.
# Usage: scripts/test-asan.sh [TEST_PROGRAM...]   (default: every test program, e.g. platform_tests)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-asan
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DMOVELO_ASAN=ON -DMOVELO_BENCH=OFF >/dev/null
targets=("$@")
if ((${#targets[@]} == 0)); then
  mapfile -t targets < <(cmake --build "$build" --target help | sed -n 's/^\([a-z0-9_]*_tests\): .*/\1/p' | sort)
fi
cmake --build "$build" -j 2 --target "${targets[@]}" movelo-peer-setup movelo-peer-netfx movelo-test-pki
export ASAN_OPTIONS="detect_stack_use_after_return=1 strict_init_order=1"
# Beside the suppressions every test program carries (tests/support/LsanSuppressions.cpp): the
# window system's libraries, whose leaks only a run on a real X server shows.
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan-sdl2-dbus.supp"
export UBSAN_OPTIONS="print_stacktrace=1"
failed=0
for t in "${targets[@]}"; do
  bin=$(find "$build" -name "$t" -type f -perm -u+x | head -n 1)
  echo "== $t"
  if ! (cd "$(dirname "$bin")" && "$bin" --gtest_brief=1); then
    echo "FAILED: $t"
    failed=$((failed + 1))
  fi
done
echo "AddressSanitizer: ${#targets[@]} test programs, $failed failed"
exit $((failed > 0))
