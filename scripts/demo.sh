#!/usr/bin/env bash
# The installer's main job, start to end, on this machine: installs the dependencies, builds, and
# runs a complete installation of the demo product against a local release server that stands in
# for the maker's server.
#
#   bash scripts/demo.sh [--headless] [--untrusted-setup] [--language CODE]
#   bash scripts/demo.sh --windows [--untrusted-setup] [--language CODE]
#
# The release server is nginx on 127.0.0.1 over HTTPS, with a CA made on the first run. It serves
# the update-check file, the offline download page, and the demo product setup and framework
# installer, both signed by a code-signing PKI also made on the first run. Downloads are held to
# a modest speed so that the progress can be watched. Everything the demo keeps lives in
# build/demo-state/ (remove it to start afresh):
#   tls/ signing/   the HTTPS CA and server certificate; the code-signing PKI
#   www/            what the release server serves
#   installer/      a copy of the built installer and its skin
#   settings.ini    the administrator's settings of the demo (scripts/with-admin-settings.sh)
#   registry/       the registry store of the demo (uninstall entry, framework record)
#   screenshots/    one folder per run without a display, one picture per page
#   nginx/          server configuration and logs
#
# With a display ($DISPLAY usable) the installer opens on it and you go through the windows
# yourself. Without one (or with --headless) it runs under Xvfb and a driver clicks through the
# windows by control name, writing a screenshot of every page. A second run finds the previous
# installation and reuses the complete download.
#
# While a download runs, `touch build/demo-state/outage` stops the release server (the download
# fails); removing the file brings it back on the same address, and "Retry" resumes the download.
# --untrusted-setup serves a product setup signed by a publisher nobody trusts: the installer
# refuses to run it, deletes it from the Downloads folder and shows the installation-failed page.
# --language CODE (a code of skin_anima/Language.ini: en, de, fr, es, pt, it, ru, ja, zh-CN) makes
# the driver of the run without a display pick that language in the main window, so every
# screenshot shows it. With a display you pick it yourself in the main window.
#
# The last line states the run's result: where the product was installed, or why the
# installation failed. The script exits non-zero when a run that should have installed did not
# (and when --untrusted-setup was not refused).
#
# --windows runs the same demo with the Windows programs (build-win/) under Wine and Xvfb: the
# release server stays on the Linux side (reached from Wine as localhost), the setups are
# Authenticode-signed, and the installer, the driver and a copy of the skin go into the C: drive
# of a Wine prefix kept in build-win/demo-state/wine/ (the product lands in its
# "Program Files (x86)", the uninstall entry in its registry). Its screenshots go to
# build-win/demo-state/screenshots/<date-time>/.
#
# Everything the script starts (nginx, Xvfb, Wine, the installer) is stopped when it ends, also
# on failure or Ctrl+C. The release server and what it serves are made by
# scripts/demo-release-server.sh, which both runs share.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
headless=0
untrusted=0
windows=0
language=
usage() { echo "usage: $0 [--headless | --windows] [--untrusted-setup] [--language CODE]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case $1 in
    --headless) headless=1 ;;
    --windows) windows=1 ;;
    --untrusted-setup) untrusted=1 ;;
    --language) [ $# -ge 2 ] || usage; language=$2; shift ;;
    --language=*) language=${1#--language=} ;;
    *) usage ;;
  esac
  shift
done
# An entry is "name=code" ended by CR LF.
if [ -n "$language" ] && ! grep -qF -- "=$language"$'\r' "$root/skin_anima/Language.ini"; then
  echo "demo: $language is not in skin_anima/Language.ini" >&2
  exit 2
fi

say() { printf '\n==> %s\n' "$*"; }
# shellcheck source=scripts/demo-release-server.sh
source "$root/scripts/demo-release-server.sh"
if [ "$windows" = 1 ]; then
  # shellcheck source=scripts/demo-windows.sh
  source "$root/scripts/demo-windows.sh"
  exit
fi
build=$root/build
state=$build/demo-state

# ---------------------------------------------------------------------------------------------
# Dependencies and build

bash "$root/scripts/install-deps.sh"
say "Building (build/)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 2 --target VantorelMoveloSetup skin demo-programs movelo-test-pki
bin=$build/bin
mkdir -p "$state"

demo_processes_stopped_on_exit

# ---------------------------------------------------------------------------------------------
# Certificates: made on the first run, made again when they are about to run out

demo_tls_certificates

signing=$state/signing
if ! valid_for_a_day "$signing/root.pem" || ! valid_for_a_day "$signing/signer.pem"; then
  say "Making the code-signing PKI in $signing"
  rm -rf "$signing"
  "$bin/movelo-test-pki" "$signing" >/dev/null
fi

# ---------------------------------------------------------------------------------------------
# What the release server serves

www=$state/www
stage=$state/stage
registry=$state/registry
mkdir -p "$www/version-checking/zq" "$www/download" "$www/untrusted" "$stage" "$registry"

demo_strip() { strip -o "$2" "$1"; }
demo_pack() { "$bin/demo/movelo-demo-pack" "$@"; }
demo_sign() {
  local chain=$signing/ca.pem
  [ "$2" = stranger ] && chain=$signing/stranger-ca.pem
  bash "$root/scripts/sign-setup.sh" "$1" "$signing/$2.key" "$signing/$2.pem" "$chain"
}
strip -o "$stage/MoveloApp.exe" "$bin/demo/MoveloApp.exe"
demo_publish_setup "$bin/demo/movelo-demo-setup" "$www/download/MoveloSetup.exe" signer \
  --file "MoveloApp.exe=$stage/MoveloApp.exe" --set "registry_root=$registry"
demo_publish_setup "$bin/demo/movelo-demo-netfx" "$www/download/NDP452-KB2901954-Web.exe" signer \
  --set "registry_root=$registry"
demo_publish_setup "$bin/demo/movelo-demo-setup" "$www/untrusted/MoveloSetup.exe" stranger \
  --file "MoveloApp.exe=$stage/MoveloApp.exe" --set "registry_root=$registry"

setup_folder=download
[ "$untrusted" = 1 ] && setup_folder=untrusted
demo_pick_ports
demo_update_check 127.0.0.1 "$setup_folder"
demo_release_server

# ---------------------------------------------------------------------------------------------
# The demo installer: a copy of the built one beside a copy of the skin, and the settings an
# administrator would give it (the update check on the release server, its CA, the demo's signing
# root and the demo's registry store). They go into /etc/vantorel-movelo/settings.ini as the
# installer sees it, through a private overlay of /etc (scripts/with-admin-settings.sh): the
# machine's own /etc stays as it is.

installer=$state/installer
rm -rf "$installer/skin_anima"
mkdir -p "$installer"
cp -f "$bin/VantorelMoveloSetup" "$installer/"
cp -R "$bin/skin_anima" "$installer/skin_anima"
cp -f "$bin/demo/movelo-demo-drive" "$installer/"  # it runs the installer's start-up from there
admin_settings=$state/settings.ini
cat >"$admin_settings" <<SETTINGS
[Settings]
update_check_url=$base/version-checking/zq/movelo-update-checking.ini
ca_bundle=$tls/ca.pem
signing_roots=$signing/root.pem
registry_root=$registry
SETTINGS
with_settings() { bash "$root/scripts/with-admin-settings.sh" "$admin_settings" "$@"; }

# ---------------------------------------------------------------------------------------------
# The run

display_usable() { [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; }

drive_status=
reason=
if [ "$headless" = 0 ] && display_usable; then
  say "Starting the installer on $DISPLAY: go through its windows${language:+ (pick $language in the main window)}"
  run with_settings "$installer/VantorelMoveloSetup" || true
else
  shots=$state/screenshots/$(date +%Y%m%d-%H%M%S)
  mkdir -p "$shots"
  say "No display: running the installer under Xvfb, driven by control name"
  say "Mid-download the release server is stopped ON PURPOSE (an outage), to show the download-failed page and Retry"
  demo_xvfb
  drive_log=$state/drive.log
  drive_status=0
  run with_settings env DISPLAY="$display" "$installer/movelo-demo-drive" \
    --screenshots "$shots" --outage-file "$state/outage" ${language:+--language "$language"} \
    > >(tee "$drive_log") || drive_status=$?
  sleep 0.2  # tee writes its last lines
  reason=$(sed -n 's/^result: //p' "$drive_log" | tail -n1)
  say "Screenshots of every page: $shots"
fi

# ---------------------------------------------------------------------------------------------
# Where the product went, and the result of this run in one line

location=$(sed -n 's/^"InstallLocation"="\(.*\)"\r\?$/\1/p' "$registry/HKEY_LOCAL_MACHINE.reg" 2>/dev/null |
  sed 's/\\\\/\\/g' | tail -n1)
installed=0
[ -n "$location" ] && [ -x "$location/MoveloApp.exe" ] && installed=1
logs=$HOME/.local/state/vantorel-movelo/logs
last_log=$(ls -1t "$logs"/install-*.log 2>/dev/null | head -n1 || true)
[ -n "$last_log" ] && say "The installer's log of this run: $last_log"

demo_verdict "$drive_status" "$installed" "Vantorel Movelo installed in $location (run $location/MoveloApp.exe)" \
  "Vantorel Movelo is not installed"
