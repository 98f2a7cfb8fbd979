#!/usr/bin/env bash
# The installer's main job on its embedded defaults: installs the dependencies, builds, and runs
# the installer from the build tree. (The windows come in later; for now the program prints the
# configuration it reads from the shipped skin folder.)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 2 --target VantorelMoveloSetup skin
"$build/bin/VantorelMoveloSetup"
