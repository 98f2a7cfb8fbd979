# The Windows run of scripts/demo.sh (--windows), sourced from there after its options and
# scripts/demo-release-server.sh: the Windows programs of build-win/ under Wine and Xvfb, against
# the same release server on the Linux side.

build=$root/build-win
linux_build=$root/build
state=$build/demo-state

# ---------------------------------------------------------------------------------------------
# Dependencies and build: the Windows programs, and on the Linux side the packing tool

bash "$root/scripts/install-deps.sh"
say "Building the Windows programs (build-win/) and the packing tool (build/)"
deps=$(bash "$root/scripts/windows-deps.sh")
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DMOVELO_WIN_DEPS="$deps" \
  -DMOVELO_BENCH=OFF -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/wine-run.sh" >/dev/null
cmake --build "$build" -j 2 --target VantorelMoveloSetup skin demo-programs
[ -f "$linux_build/build.ninja" ] || cmake -S "$root" -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$linux_build" -j 2 --target movelo-demo-pack
bin=$build/bin
mkdir -p "$state"

demo_processes_stopped_on_exit
demo_tls_certificates

# The code-signing PKI: Authenticode, made the way the Windows tests make theirs.
signing=$state/signing
if [ ! -f "$signing/root.pem" ] || ! valid_for_a_day "$signing/signer.pem"; then
  say "Making the code-signing PKI in $signing"
  bash "$root/scripts/authenticode.sh" pki "$signing"
fi

# ---------------------------------------------------------------------------------------------
# What the release server serves: the Windows setups, signed. They carry no registry folder:
# they write the prefix's own registry, where the installer looks too.

www=$state/www
stage=$state/stage
mkdir -p "$www/version-checking/zq" "$www/download" "$www/untrusted" "$stage"

# strip writes the time into the PE header: the program's own time keeps the output the same
# until the program is built again.
demo_strip() { SOURCE_DATE_EPOCH=$(stat -c %Y "$1") x86_64-w64-mingw32-strip -o "$2" "$1"; }
demo_pack() { "$linux_build/bin/demo/movelo-demo-pack" "$@"; }
demo_sign() {
  local chain=ca
  [ "$2" = stranger ] && chain=stranger-ca
  bash "$root/scripts/authenticode.sh" sign "$1" "$1.signed" "$signing" "$2" "$chain"
  mv -f "$1.signed" "$1"
}

demo_strip "$bin/demo/MoveloApp.exe" "$stage/MoveloApp.exe"
demo_publish_setup "$bin/demo/movelo-demo-setup.exe" "$www/download/MoveloSetup.exe" signer \
  --file "MoveloApp.exe=$stage/MoveloApp.exe"
demo_publish_setup "$bin/demo/movelo-demo-netfx.exe" "$www/download/NDP452-KB2901954-Web.exe" signer
demo_publish_setup "$bin/demo/movelo-demo-setup.exe" "$www/untrusted/MoveloSetup.exe" stranger \
  --file "MoveloApp.exe=$stage/MoveloApp.exe"

setup_folder=download
[ "$untrusted" = 1 ] && setup_folder=untrusted
demo_pick_ports
# Wine reaches the host's loopback as localhost (the certificate names it too).
demo_update_check localhost "$setup_folder"
demo_release_server

# ---------------------------------------------------------------------------------------------
# The display and the Wine prefix. The prefix is made on the first run and kept, so that a second
# run finds the previous installation and the complete download, as on Linux; remove
# build-win/demo-state to start afresh.

demo_xvfb
export WINEPREFIX=$state/wine/prefix WINEDEBUG=-all DISPLAY=$display
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
screen_pid=
demo_extra_cleanup() {
  if [ -n "$screen_pid" ]; then stop_process "$screen_pid"; fi
  "$wineserver" -k >/dev/null 2>&1 || true
}
fresh=0
[ -f "$WINEPREFIX/system.reg" ] || fresh=1
mkdir -p "$WINEPREFIX"
"$wineserver" -p  # one server for every program of the run; cleanup ends it
if [ "$fresh" = 1 ]; then say "Making the Wine prefix $WINEPREFIX"; fi
"$wine" wineboot -i >/dev/null 2>&1 || true
# Wine makes the profile's Downloads a link to the host's ~/Downloads. The elevated installer
# refuses to write through a link on the way to a folder (a planted junction would look the same),
# so the demo's profile gets a folder of its own; the host's ~/Downloads is not touched.
downloads=$WINEPREFIX/drive_c/users/$(id -un)/Downloads
if [ -L "$downloads" ]; then
  rm -f "$downloads"
  mkdir -p "$downloads"
fi

# The demo installer on the C: drive: the built one beside a copy of the skin. Its settings are
# an administrator's, as group policy would give them: values of the policy key
# HKLM\SOFTWARE\Policies\Vantorel\Movelo in the prefix's registry (64-bit view) point at the
# release server, its CA and the demo's signing root, which lie in an administrator's folder under
# ProgramData. The registry is the prefix's own.
drive_c=$WINEPREFIX/drive_c
installer=$drive_c/VantorelMovelo
rm -rf "$installer"
mkdir -p "$installer"
cp -f "$bin/VantorelMoveloSetup.exe" "$bin/demo/movelo-demo-drive.exe" "$installer/"
cp -R "$bin/skin_anima" "$installer/skin_anima"
admin_files=$drive_c/ProgramData/Vantorel/Demo
mkdir -p "$admin_files"
cp -f "$tls/ca.pem" "$admin_files/demo-server-ca.pem"
cp -f "$signing/root.pem" "$admin_files/demo-signing-root.pem"
policy='HKLM\SOFTWARE\Policies\Vantorel\Movelo'
"$wine" reg delete "$policy" /f /reg:64 >/dev/null 2>&1 || true
demo_policy() { "$wine" reg add "$policy" /v "$1" /t REG_SZ /d "$2" /f /reg:64 >/dev/null; }
demo_policy update_check_url "$base/version-checking/zq/movelo-update-checking.ini"
demo_policy ca_bundle 'C:\ProgramData\Vantorel\Demo\demo-server-ca.pem'
demo_policy signing_roots 'C:\ProgramData\Vantorel\Demo\demo-signing-root.pem'

# ---------------------------------------------------------------------------------------------
# The run: the driver under Wine, on Xvfb, with the real Win32 windows

shots=$state/screenshots/$(date +%Y%m%d-%H%M%S)
mkdir -p "$shots"
say "Running the installer under Wine on Xvfb ($display), driven by control name"
say "Mid-download the release server is stopped ON PURPOSE (an outage), to show the download-failed page and Retry"
drive_log=$state/drive.log
: > "$drive_log"
# The screen of the product's window is taken on this side: the driver asks with a file.
screen_shots() {
  while :; do
    for wanted in "$shots"/*.png.wanted; do
      [ -e "$wanted" ] || continue
      import -display "$display" -window root png:- 2>/dev/null | convert - -trim +repage "${wanted%.wanted}" || true
      rm -f "$wanted"
    done
    sleep 0.2
  done
}
screen_shots &
screen_pid=$!
# Wine's helper processes inherit a program's output and keep it open after the program ended:
# the driver writes into a file, which is shown as it grows.
drive_status=0
(cd "$installer" && exec "$wine" 'C:\VantorelMovelo\movelo-demo-drive.exe' \
  --screenshots "Z:$shots" --outage-file "Z:$state/outage" ${language:+--language "$language"}) \
  >"$drive_log" 2>&1 </dev/null &
child_pid=$!
tail -n +1 -f --pid="$child_pid" "$drive_log" &
tail_pid=$!
wait "$child_pid" || drive_status=$?
child_pid=
wait "$tail_pid" 2>/dev/null || true
stop_process "$screen_pid"
screen_pid=
reason=$(sed -n 's/^result: //p' "$drive_log" | tr -d '\r' | tail -n1)
say "Screenshots of every page: $shots"

# ---------------------------------------------------------------------------------------------
# Where the product went (the uninstall entry in the prefix's registry, 32-bit view), and the
# result of this run in one line

uninstall='HKLM\SOFTWARE\Wow6432Node\Microsoft\Windows\CurrentVersion\Uninstall\VX-3E61B0A9-47C2-4F1D-9A53-C2D8E07B6F14_is1'
location=$("$wine" reg query "$uninstall" /v InstallLocation 2>/dev/null | tr -d '\r' |
  sed -n 's/^ *InstallLocation *REG_SZ *//p' | tail -n1)
installed=0
if [ -n "$location" ]; then
  unix_location=$("$wine" winepath -u "$location" 2>/dev/null | tr -d '\r')
  [ -n "$unix_location" ] && [ -f "$unix_location/MoveloApp.exe" ] && installed=1
  say "Uninstall entry: $uninstall, InstallLocation=$location ($unix_location)"
fi
# The installer's logs are in the Windows user's local application data.
last_log=$(find "$drive_c/users" -path '*/logs/install-*.log' -printf '%T@ %p\n' 2>/dev/null |
  sort -n | tail -n1 | cut -d' ' -f2-)
[ -n "$last_log" ] && say "The installer's log of this run: $last_log"

demo_verdict "$drive_status" "$installed" \
  "Vantorel Movelo installed in $location under Wine (run: WINEPREFIX=$WINEPREFIX wine64 '$location\\MoveloApp.exe')" \
  "Vantorel Movelo is not installed under Wine"
