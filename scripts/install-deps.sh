#!/usr/bin/env bash
# Installs every Debian package that the build, the tests, the fuzz harnesses, the benchmarks and
# the demo need.
# Safe to run again: apt-get skips what is already installed.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build ccache pkg-config
  # libraries
  libboost-dev libboost-locale-dev
  libcurl4-openssl-dev libssl-dev
  libsdl2-dev libcairo2-dev libpango1.0-dev libpugixml-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  gettext nginx-light openssl curl aria2
  xvfb xauth x11-apps x11-utils imagemagick xdg-utils libxtst-dev
  fonts-dejavu-core fonts-wqy-microhei fonts-ipafont-gothic  # Latin, Chinese, Japanese
  librsvg2-bin
  clang-14 libclang-rt-14-dev  # the fuzz harnesses: clang, libFuzzer and the sanitizer runtimes
  locales  # locale sources for localedef (the user-locale tests)
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} == 0)); then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
