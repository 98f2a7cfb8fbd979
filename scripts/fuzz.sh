#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz with clang in build-fuzz/ and runs them.
#
#   scripts/fuzz.sh [SECONDS] [HARNESS...]
#       Fuzzes each harness (default: all) for SECONDS (default 60), starting from its seeds and
#       its growing corpus in build-fuzz/fuzz/corpus/HARNESS. Inputs that crash are kept in
#       build-fuzz/fuzz/crashes/HARNESS/ and the new ones are listed at the end.
#   scripts/fuzz.sh --replay
#       Runs every harness once over its seeds and regression files, with the sanitizers of this
#       tree; any crash fails. (The test command replays the same inputs from the normal build:
#       the CTest tests fuzz_replay.*.)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
mode=fuzz
seconds=60
if [ "${1:-}" = --replay ]; then
  mode=replay
  shift
elif [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi

bash "$root/scripts/install-deps.sh" >/dev/null
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMOVELO_FUZZ=ON -DMOVELO_TESTS=OFF -DMOVELO_BENCH=OFF >/dev/null
cmake --build "$build" -j 2 --target fuzz-harnesses

harnesses=("$@")
if ((${#harnesses[@]} == 0)); then
  for bin in "$build"/fuzz/bin/*; do harnesses+=("$(basename "$bin")"); done
fi

# Where a harness's inputs live: hand-made seeds, seeds made from the repository's files at
# build time, and the inputs that once broke it.
input_dirs() {
  local dir
  for dir in "$root/tests/fuzz/seeds/$1" "$build/fuzz/seeds/$1" "$root/tests/fuzz/regressions/$1"; do
    if [ -d "$dir" ]; then echo "$dir"; fi
  done
}

export UBSAN_OPTIONS=print_stacktrace=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "$mode" = replay ]; then
  passed=0 failed=0
  for h in "${harnesses[@]}"; do
    mapfile -t dirs < <(input_dirs "$h")
    inputs=$(find "${dirs[@]}" -type f | wc -l)
    if "$build/fuzz/bin/$h" -runs=0 -artifact_prefix="$work/" "${dirs[@]}" >"$work/$h.log" 2>&1; then
      echo "fuzz replay: $h: $inputs inputs, no crash"
      passed=$((passed + 1))
    else
      cat "$work/$h.log"
      echo "fuzz replay: $h: FAILED on one of its $inputs inputs (output above)"
      failed=$((failed + 1))
    fi
  done
  echo "fuzz: $passed passed, $failed failed"
  exit $((failed > 0))
fi

found=()
for h in "${harnesses[@]}"; do
  mapfile -t dirs < <(input_dirs "$h")
  corpus=$build/fuzz/corpus/$h
  crashes=$build/fuzz/crashes/$h
  mkdir -p "$corpus" "$crashes"
  find "$crashes" -type f | sort >"$work/before"
  echo "== $h: fuzzing for $seconds s"
  # Fork mode goes on after a crash, so one run can find several.
  dict=()
  if [ -f "$root/tests/fuzz/$h.dict" ]; then dict=(-dict="$root/tests/fuzz/$h.dict"); fi
  "$build/fuzz/bin/$h" "${dict[@]}" -fork=1 -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 -timeout=20 \
    -max_total_time="$seconds" -artifact_prefix="$crashes/" "$corpus" "${dirs[@]}" >"$work/$h.log" 2>&1 || true
  grep -E "oom/timeout/crash" "$work/$h.log" | tail -n 1 || true
  mapfile -t new < <(find "$crashes" -type f | sort | comm -13 "$work/before" -)
  found+=("${new[@]}")
done

if ((${#found[@]} == 0)); then
  echo "fuzz: no new crashing input"
  exit 0
fi
echo "fuzz: new crashing inputs (reproduce with build-fuzz/fuzz/bin/HARNESS FILE; keep each, minimised"
echo "with -minimize_crash=1 -runs=10000, in tests/fuzz/regressions/HARNESS/):"
printf '  %s\n' "${found[@]}"
exit 1
