#!/usr/bin/env bash
# Builds the tests of the threaded parts with ThreadSanitizer and runs them; any data race fails.
# Usage: scripts/test-tsan.sh [build-dir]   (default: build-tsan)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-tsan}
targets=(platform_tests state_tests download_update_tests download_range_tests download_merge_tests download_progress_tests
         runners_platform_tests runners_tests flow_tests effects_tests toolkit_tests ui_main_window_tests
         ui_download_frame_tests ui_whole_program_tests)
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DMOVELO_TSAN=ON -DMOVELO_BENCH=OFF >/dev/null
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
