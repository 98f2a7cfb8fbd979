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
  libcurl4-openssl-dev libssl-dev libxxhash-dev
  libsdl2-dev libcairo2-dev libpango1.0-dev libpugixml-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  gettext nginx-light openssl curl aria2
  python3  # reads the Windows exe's import table (tests/app/check_imports.py)
  xvfb xauth x11-apps x11-utils imagemagick xdg-utils libxtst-dev
  fonts-dejavu-core fonts-wqy-microhei fonts-ipafont-gothic  # Latin, Chinese, Japanese
  librsvg2-bin
  clang-14 libclang-rt-14-dev  # the fuzz harnesses: clang, libFuzzer and the sanitizer runtimes
  locales  # locale sources for localedef (the user-locale tests)
  # the Windows build: the cross compiler, Wine for its tests, the tools that fetch and unpack
  # Debian's sources of its libraries (scripts/windows-deps.sh), GoogleTest's sources, and
  # osslsigncode, which Authenticode-signs its test programs
  g++-mingw-w64-x86-64-posix wine64 dpkg-dev quilt googletest osslsigncode
)

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# Debian's source packages, for the Windows libraries built from them: the same archive and
# suites as the binary packages, with deb-src.
src_list=/etc/apt/sources.list.d/movelo-debian-src.sources
need_update=false
if [ ! -f "$src_list" ]; then
  $SUDO tee "$src_list" >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  need_update=true
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} == 0)) && ! $need_update; then
  echo "install-deps: all packages present"
  exit 0
fi
$SUDO apt-get update -q
if ((${#missing[@]} > 0)); then
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
