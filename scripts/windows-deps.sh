#!/usr/bin/env bash
# Builds the Windows (mingw-w64 x86-64, static) libraries that Debian does not ship for mingw, from
# Debian's own source packages: libcurl with Schannel, Boost.Locale (winapi and std backends),
# pugixml, and GoogleTest from the googletest package. The result is cached outside the clone,
# keyed on the source versions, the compiler version, the toolchain file and the recipe number
# below, and printed as the last line (the folder to pass as MOVELO_WIN_DEPS). A second run with
# the same key only prints the folder. The folder appears whole or not at all: it is built under
# another name and renamed when complete, so an interrupted run or one running at the same time
# never leaves or removes a folder another run uses.
# Usage: scripts/windows-deps.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${MOVELO_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/movelo}
jobs=${JOBS:-2}
CC=x86_64-w64-mingw32-gcc-posix
CXX=x86_64-w64-mingw32-g++-posix
AR=x86_64-w64-mingw32-ar

log() { echo "windows-deps: $*" >&2; }

# Debian's source versions, as apt knows them (deb-src entries come from install-deps.sh).
version_of() { apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -V | tail -1; }
curl_v=$(version_of curl)
boost_v=$(version_of boost1.74)
pugi_v=$(version_of pugixml)
gtest_v=$(dpkg-query -W -f='${Version}' googletest 2>/dev/null || true)
[ -n "$curl_v" ] && [ -n "$boost_v" ] && [ -n "$pugi_v" ] && [ -n "$gtest_v" ] || {
  log "source versions unknown (curl '$curl_v', boost '$boost_v', pugixml '$pugi_v', googletest '$gtest_v')"
  exit 1
}
# Bump when the way a library is built here changes; the cache key holds it.
recipe=1
key=$( { echo "recipe $recipe; $curl_v $boost_v $pugi_v $gtest_v"; $CXX --version | head -1
         cat "$root/cmake/mingw-w64-x86_64.cmake"; } | sha256sum | cut -c1-16)
prefix=$cache/win64-deps-$key
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/movelo-windeps-XXXXXX")
final=$prefix
mkdir -p "$cache"
prefix=$(mktemp -d "$cache/.win64-deps-$key.building-XXXXXX")
trap 'rm -rf "$work" "$prefix"' EXIT
mkdir -p "$prefix/include" "$prefix/lib"
cd "$work"
log "fetching sources: curl $curl_v, boost1.74 $boost_v, pugixml $pugi_v"
apt-get source -q --download-only "curl=$curl_v" "pugixml=$pugi_v" "boost1.74=$boost_v" >/dev/null 2>&1

cross_cmake() {
  cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
}

# libcurl: Debian's patches without the two that switch the TLS flavour (GnuTLS, NSS); Schannel,
# nothing else from outside (no zlib, no IDN, no SSH), HTTP(S) only.
log "libcurl (Schannel, static)"
# apt checked every file against the archive's signed index; dpkg-source cannot check the .dsc's
# own signature without the uploaders' keys and says so, which is noise here.
dpkg-source -x curl_*.dsc curl >/dev/null 2>&1
(cd curl && export QUILT_PATCHES=debian/patches &&
  while quilt top 2>/dev/null | grep -qE '(90_gnutls|99_nss)\.patch$'; do quilt pop -q >/dev/null; done)
cross_cmake -S curl -B curl-build -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_ZLIB=OFF \
  -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF -DCURL_USE_LIBSSH2=OFF \
  -DCURL_USE_LIBPSL=OFF -DENABLE_UNIX_SOCKETS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
  -DCURL_DISABLE_LDAP=ON -DCURL_DISABLE_LDAPS=ON -DCURL_DISABLE_DICT=ON -DCURL_DISABLE_FTP=ON \
  -DCURL_DISABLE_GOPHER=ON -DCURL_DISABLE_IMAP=ON -DCURL_DISABLE_MQTT=ON -DCURL_DISABLE_POP3=ON \
  -DCURL_DISABLE_RTSP=ON -DCURL_DISABLE_SMB=ON -DCURL_DISABLE_SMTP=ON -DCURL_DISABLE_TELNET=ON \
  -DCURL_DISABLE_TFTP=ON -DCURL_DISABLE_FILE=ON -DENABLE_MANUAL=OFF -DCURL_STATICLIB=ON
cmake --build curl-build -j "$jobs" >/dev/null
cmake --install curl-build >/dev/null

# pugixml: one source file.
log "pugixml"
dpkg-source -x pugixml_*.dsc pugixml >/dev/null 2>&1
cp pugixml/src/pugixml.hpp pugixml/src/pugiconfig.hpp "$prefix/include/"
$CXX -std=c++20 -O2 -c pugixml/src/pugixml.cpp -o pugixml.o
$AR rcs "$prefix/lib/libpugixml.a" pugixml.o

# Boost: the host's headers (libboost1.74-dev, the same source version: checked) and Boost.Locale
# compiled from Debian's source with the Windows API and standard library backends (no ICU, no
# iconv, no POSIX backend).
log "Boost.Locale"
host_boost=$(dpkg-query -W -f='${Version}' libboost1.74-dev 2>/dev/null || true)
[ "$host_boost" = "$boost_v" ] || { log "libboost1.74-dev is '$host_boost', the source is '$boost_v'"; exit 1; }
ln -s /usr/include/boost "$prefix/include/boost"
tar -xf boost1.74_*.orig.tar.xz --wildcards 'boost/libs/locale/src/*'
boost_src=boost/
locale_flags=(-std=c++20 -O2 -I"$prefix/include" -DBOOST_LOCALE_NO_POSIX_BACKEND=1 -DBOOST_LOCALE_STATIC_LINK
  -DBOOST_THREAD_NO_LIB=1 -DNDEBUG -Wno-deprecated-declarations)
objs=()
for f in "$boost_src"libs/locale/src/{encoding/codepage.cpp,shared/*.cpp,std/*.cpp,util/*.cpp,win32/*.cpp}; do
  o=locale-$(basename "$(dirname "$f")")-$(basename "$f" .cpp).o
  $CXX "${locale_flags[@]}" -c "$f" -o "$o" &
  objs+=("$o")
  while (($(jobs -r | wc -l) >= jobs)); do wait -n; done
done
wait
$AR rcs "$prefix/lib/libboost_locale.a" "${objs[@]}"

# GoogleTest and GoogleMock from the googletest package's sources.
log "GoogleTest"
cross_cmake -S /usr/src/googletest -B gtest-build -Dgtest_disable_pthreads=OFF
cmake --build gtest-build -j "$jobs" >/dev/null
cmake --install gtest-build >/dev/null

echo "curl $curl_v; boost1.74 $boost_v; pugixml $pugi_v; googletest $gtest_v" >"$prefix/.complete"
chmod 755 "$prefix"
# A folder of this key without its mark is an interrupted build of an earlier version of this
# script, which built in place.
if [ -d "$final" ] && [ ! -f "$final/.complete" ]; then rm -rf "$final"; fi
# Another run may have finished the same key meanwhile; its folder is as good as this one.
if ! mv -T "$prefix" "$final" 2>/dev/null && [ ! -f "$final/.complete" ]; then
  log "cannot move the libraries into $final"
  exit 1
fi
# Complete folders of other keys (other versions) are not used again; folders still being built
# belong to runs in progress.
for old in "$cache"/win64-deps-*; do
  if [ "$old" != "$final" ] && [ -f "$old/.complete" ]; then rm -rf "$old"; fi
done
log "done: $final"
echo "$final"
