#!/usr/bin/env bash
# Builds test programs with ThreadSanitizer in build-tsan/ and runs them; any data race fails.
# Usage: scripts/test-tsan.sh [TEST_PROGRAM...]   (default: every test program, e.g. flow_tests)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-tsan
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DMOVELO_TSAN=ON -DMOVELO_BENCH=OFF >/dev/null
targets=("$@")
if ((${#targets[@]} == 0)); then
  # Every test program the build knows, found as test-asan.sh finds them.
  mapfile -t targets < <(cmake --build "$build" --target help | sed -n 's/^\([a-z0-9_]*_tests\): .*/\1/p' | sort)
fi
cmake --build "$build" -j 2 --target "${targets[@]}" movelo-peer-setup movelo-peer-netfx movelo-test-pki
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
failed=0
for t in "${targets[@]}"; do
  bin=$(find "$build/tests" -name "$t" -type f -perm -u+x | head -n 1)
  echo "== $t"
  if ! (cd "$(dirname "$bin")" && "$bin" --gtest_brief=1); then
    echo "FAILED: $t"
    failed=$((failed + 1))
  fi
done
echo "ThreadSanitizer: ${#targets[@]} test programs, $failed failed"
exit $((failed > 0))
