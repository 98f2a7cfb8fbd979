#!/usr/bin/env bash
# One way in for developers. Each command builds what it needs first (in build/, or the tree named
# below) and passes further arguments on.
#
#   scripts/dev.sh build [TARGET...]      configure and build build/ (default: everything)
#   scripts/dev.sh test [CTEST ARGS...]   the fast loop: builds, then runs the tests labelled
#                                         `unit` (about 2 minutes warm; see docs/TESTING.md)
#   scripts/dev.sh test all               every Linux test (no Windows suite)
#   scripts/dev.sh test LABEL             the tests of one label: unit, net, window, slow, fuzz
#   scripts/dev.sh test -R PATTERN        builds, then runs the tests matching PATTERN
#   scripts/dev.sh test windows [CTEST ARGS...]
#                                         the Windows suite under Wine (scripts/test-windows.sh),
#                                         e.g. `test windows -R Download`
#   scripts/dev.sh demo [DEMO ARGS...]    the installer's main job (scripts/demo.sh)
#   scripts/dev.sh fuzz [SECONDS] [HARNESS...]
#                                         fuzzes with libFuzzer in build-fuzz/ (scripts/fuzz.sh)
#   scripts/dev.sh asan [TEST_PROGRAM...] AddressSanitizer build and run (scripts/test-asan.sh)
#   scripts/dev.sh tsan [TEST_PROGRAM...] ThreadSanitizer build and run (scripts/test-tsan.sh)
#   scripts/dev.sh format [FILE...]       clang-format the given files, or the C++ files changed
#                                         against the main branch and in the working tree
#   scripts/dev.sh help                   this text
#
# The full test command for CI stays scripts/test.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MOVELO_BUILD:-$root/build}
jobs=${MOVELO_JOBS:-2}

usage() { sed -n '2,/^[^#]/{/^#/{s/^# \{0,1\}//;p}}' "$0"; }

configure() {
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  fi
}

build() {
  configure
  if (($# > 0)); then
    cmake --build "$build" -j "$jobs" --target "$@"
  else
    cmake --build "$build" -j "$jobs"
  fi
}

run_tests() {
  case "${1:-}" in
    windows)
      shift
      MOVELO_LINUX_BUILD=$build exec bash "$root/scripts/test-windows.sh" "$root/build-win" "$@"
      ;;
    all)
      shift
      build
      exec ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300 "$@"
      ;;
    unit | net | window | slow | fuzz)
      local label=$1
      shift
      build
      exec ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300 -L "^$label\$" "$@"
      ;;
    "")
      build
      exec ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300 -L '^unit$'
      ;;
    *)
      build
      exec ctest --test-dir "$build" -j "$jobs" --output-on-failure --timeout 300 "$@"
      ;;
  esac
}

format() {
  local files=("$@")
  if ((${#files[@]} == 0)); then
    cd "$root"
    local base
    base=$(git merge-base HEAD main 2>/dev/null || git rev-parse HEAD)
    mapfile -t files < <({ git diff --name-only "$base"; git ls-files --others --exclude-standard; } |
      grep -E '\.(h|hpp|c|cpp)$' | sort -u | while read -r f; do [ -f "$f" ] && echo "$f"; done)
  fi
  if ((${#files[@]} == 0)); then
    echo "format: no changed C++ files"
    return 0
  fi
  clang-format -i "${files[@]}"
  printf 'formatted %s\n' "${files[@]}"
}

command=${1:-help}
shift $(($# > 0 ? 1 : 0))
case "$command" in
  build) build "$@" ;;
  test) run_tests "$@" ;;
  demo) exec bash "$root/scripts/demo.sh" "$@" ;;
  fuzz) exec bash "$root/scripts/fuzz.sh" "$@" ;;
  asan) exec bash "$root/scripts/test-asan.sh" "$@" ;;
  tsan) exec bash "$root/scripts/test-tsan.sh" "$@" ;;
  format) format "$@" ;;
  help | -h | --help) usage ;;
  *)
    echo "dev.sh: unknown command '$command'" >&2
    usage >&2
    exit 2
    ;;
esac
