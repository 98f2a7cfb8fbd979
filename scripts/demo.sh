#!/usr/bin/env bash
# The installer's main job, start to end, on this machine: installs the dependencies, builds, and
# runs a complete installation of the demo product against a local release server that stands in
# for the maker's server.
#
#   bash scripts/demo.sh [--headless] [--untrusted-setup] [--language CODE]
#
# The release server is nginx on 127.0.0.1 over HTTPS, with a CA made on the first run. It serves
# the update-check file, the offline download page, and the demo product setup and framework
# installer, both signed by a code-signing PKI also made on the first run. Downloads are held to
# a modest speed so that the progress can be watched. Everything the demo keeps lives in
# build/demo-state/ (remove it to start afresh):
#   tls/ signing/   the HTTPS CA and server certificate; the code-signing PKI
#   www/            what the release server serves
#   installer/      a copy of the built installer whose skin points at the release server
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
# Everything the script starts (nginx, Xvfb, the installer) is stopped when it ends, also on
# failure or Ctrl+C.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
state=$build/demo-state
headless=0
untrusted=0
language=
usage() { echo "usage: $0 [--headless] [--untrusted-setup] [--language CODE]" >&2; exit 2; }
while [ $# -gt 0 ]; do
  case $1 in
    --headless) headless=1 ;;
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

# ---------------------------------------------------------------------------------------------
# Dependencies and build

bash "$root/scripts/install-deps.sh"
say "Building (build/)"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j 2 --target VantorelMoveloSetup skin demo-programs movelo-test-pki
bin=$build/bin
mkdir -p "$state"

# ---------------------------------------------------------------------------------------------
# Processes of this run, stopped on every way out

server_pid=
xvfb_pid=
child_pid=
# Asks a process to end, and ends it when it has not within 5 s (a window program may take the
# request as a close request of its own).
stop_process() {
  kill "$1" 2>/dev/null || return 0
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  local status=$?
  trap - EXIT INT TERM
  if [ -n "$child_pid" ]; then stop_process "$child_pid"; fi
  if [ -n "$server_pid" ]; then stop_process "$server_pid"; fi
  # nginx itself, should its keeper have gone without it
  if [ -n "${ngx:-}" ] && [ -s "$ngx/nginx.pid" ]; then stop_process "$(cat "$ngx/nginx.pid")"; fi
  if [ -n "$xvfb_pid" ]; then stop_process "$xvfb_pid"; fi
  rm -f "$state/outage"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Runs a program in the background and waits for it, so that a signal to this script is handled
# at once (and the program stopped) rather than when the program ends.
run() {
  "$@" &
  child_pid=$!
  local status=0
  wait "$child_pid" || status=$?
  child_pid=
  return "$status"
}

# ---------------------------------------------------------------------------------------------
# Certificates: made on the first run, made again when they are about to run out

valid_for_a_day() { [ -f "$1" ] && openssl x509 -in "$1" -noout -checkend 86400 >/dev/null 2>&1; }

tls=$state/tls
if ! valid_for_a_day "$tls/ca.pem" || ! valid_for_a_day "$tls/server.pem"; then
  say "Making the release server's CA and certificate in $tls"
  rm -rf "$tls" && mkdir -p "$tls"
  ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
  openssl req -x509 "${ec[@]}" -days 3650 -subj '/CN=Vantorel Movelo Demo CA' \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
    -keyout "$tls/ca.key" -out "$tls/ca.pem" 2>/dev/null
  openssl req -new "${ec[@]}" -subj '/CN=127.0.0.1' -keyout "$tls/server.key" -out "$tls/server.csr" 2>/dev/null
  printf '%s\n' basicConstraints=CA:FALSE keyUsage=critical,digitalSignature extendedKeyUsage=serverAuth \
    subjectAltName=IP:127.0.0.1,DNS:localhost > "$tls/server.ext"
  openssl x509 -req -days 825 -in "$tls/server.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca.key" \
    -CAcreateserial -extfile "$tls/server.ext" -out "$tls/server.pem" 2>/dev/null
fi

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

# Packs a setup program with its payload and signs it. The served file changes only when its
# content does, so its modification time (the server time the installer compares) stays put
# and a complete earlier download is reused.
publish_setup() {
  local program=$1 target=$2 signer=$3
  shift 3
  local name
  name=$(basename "$target")
  local packed=$stage/$signer-$name
  strip -o "$stage/program" "$program"
  "$bin/demo/movelo-demo-pack" "$packed.new" "$stage/program" "$@"
  if [ -f "$target" ] && [ -f "$packed" ] && cmp -s "$packed.new" "$packed"; then
    rm -f "$packed.new"
    return
  fi
  local chain=$signing/ca.pem
  [ "$signer" = stranger ] && chain=$signing/stranger-ca.pem
  cp "$packed.new" "$stage/being-signed"
  bash "$root/scripts/sign-setup.sh" "$stage/being-signed" "$signing/$signer.key" "$signing/$signer.pem" "$chain"
  mv -f "$stage/being-signed" "$target"
  mv -f "$packed.new" "$packed"
}

strip -o "$stage/MoveloApp.exe" "$bin/demo/MoveloApp.exe"
publish_setup "$bin/demo/movelo-demo-setup" "$www/download/MoveloSetup.exe" signer \
  --file "MoveloApp.exe=$stage/MoveloApp.exe" --set "registry_root=$registry"
publish_setup "$bin/demo/movelo-demo-netfx" "$www/download/NDP452-KB2901954-Web.exe" signer \
  --set "registry_root=$registry"
publish_setup "$bin/demo/movelo-demo-setup" "$www/untrusted/MoveloSetup.exe" stranger \
  --file "MoveloApp.exe=$stage/MoveloApp.exe" --set "registry_root=$registry"

# Two free ports next to each other: HTTPS for the installer, plain HTTP for the browser (which
# does not know the demo CA) to show the offline download page.
port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port=
for candidate in 47443 47453 47463 47473 47483 47493 48443 48453 48463 48473; do
  if port_free "$candidate" && port_free $((candidate + 1)); then port=$candidate; break; fi
done
[ -n "$port" ] || { echo "demo: no free port for the release server" >&2; exit 1; }
http_port=$((port + 1))
base=https://127.0.0.1:$port
setup_folder=download
[ "$untrusted" = 1 ] && setup_folder=untrusted

cat > "$www/version-checking/zq/movelo-update-checking.ini" <<EOF
[Movelo]
CheckUpdateDownLoadUrl=$base/$setup_folder/MoveloSetup.exe
FrameworkUrl=$base/download/NDP452-KB2901954-Web.exe
DownLoadUrl=http://127.0.0.1:$http_port/download/
EOF

size_of() { numfmt --to=iec --suffix=B "$(stat -c %s "$1")"; }
cat > "$www/download/index.html" <<EOF
<!DOCTYPE html>
<html lang="en">
<head><meta charset="utf-8"><title>Vantorel Movelo - offline download</title>
<style>
 body { font-family: "DejaVu Sans", sans-serif; background: #17324d; color: #e8f1f8; margin: 0; }
 main { max-width: 40em; margin: 4em auto; background: #1f4064; padding: 2em 2.5em; border-radius: 10px; }
 h1 { margin-top: 0; } a { color: #7cc7f2; } li { margin: .6em 0; } small { color: #9fc3e0; }
</style></head>
<body><main>
<h1>Vantorel Movelo 3.0</h1>
<p>The online installer could not download the setup. Download it here and run it yourself:</p>
<ul>
 <li><a href="MoveloSetup.exe">MoveloSetup.exe</a> <small>product setup, $(size_of "$www/download/MoveloSetup.exe")</small></li>
 <li><a href="NDP452-KB2901954-Web.exe">NDP452-KB2901954-Web.exe</a>
  <small>.NET Framework 4.5.2, needed once, $(size_of "$www/download/NDP452-KB2901954-Web.exe")</small></li>
</ul>
<p><small>Served by the demo's local release server, which stands in for the maker's server.</small></p>
</main></body></html>
EOF

# ---------------------------------------------------------------------------------------------
# The release server: nginx in the foreground, kept running by a small loop that stops it while
# the outage file exists and starts it again on the same ports when the file is gone.

ngx=$state/nginx
mkdir -p "$ngx/tmp"
rm -f "$state/outage"
cat > "$ngx/nginx.conf" <<EOF
daemon off;
worker_processes 1;
$( [ "$(id -u)" = 0 ] && echo 'user root root;' )
pid "$ngx/nginx.pid";
error_log "$ngx/error.log" info;
events { worker_connections 256; }
http {
  log_format movelo '\$request_method \$uri \$status "\$http_range" "\$http_user_agent" \$body_bytes_sent';
  access_log "$ngx/access.log" movelo;
  client_body_temp_path "$ngx/tmp/body";
  proxy_temp_path "$ngx/tmp/proxy";
  fastcgi_temp_path "$ngx/tmp/fastcgi";
  uwsgi_temp_path "$ngx/tmp/uwsgi";
  scgi_temp_path "$ngx/tmp/scgi";
  types { text/html html; text/plain ini; application/octet-stream exe; }
  default_type application/octet-stream;
  server {
    listen 127.0.0.1:$port ssl sndbuf=32k;
    listen 127.0.0.1:$http_port sndbuf=32k;
    server_name localhost;
    ssl_certificate "$tls/server.pem";
    ssl_certificate_key "$tls/server.key";
    ssl_protocols TLSv1.2 TLSv1.3;
    root "$www";
    index index.html;
    # A modest line, so the download can be watched (and interrupted).
    location ~ \.exe\$ { limit_rate 64k; }
  }
}
EOF

serve() {
  local pid=
  trap '[ -n "$pid" ] && { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }; exit 0' TERM
  while :; do
    if [ -e "$state/outage" ]; then
      if [ -n "$pid" ]; then kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; pid=; fi
    elif [ -z "$pid" ] || ! kill -0 "$pid" 2>/dev/null; then
      /usr/sbin/nginx -p "$ngx/" -c "$ngx/nginx.conf" -e "$ngx/error.log" >>"$ngx/stderr.log" 2>&1 &
      pid=$!
    fi
    sleep 0.2
  done
}
serve &
server_pid=$!

up=0
for _ in $(seq 150); do
  if curl -sf --cacert "$tls/ca.pem" -o /dev/null "$base/version-checking/zq/movelo-update-checking.ini"; then
    up=1; break
  fi
  sleep 0.1
done
if [ "$up" != 1 ]; then
  echo "demo: the release server did not start; its log:" >&2
  tail -n 20 "$ngx/error.log" >&2 || true
  exit 1
fi
say "Release server: $base/ (offline page http://127.0.0.1:$http_port/download/)"

# ---------------------------------------------------------------------------------------------
# The demo installer: a copy of the built one beside a copy of the skin whose "Settings" point
# at the release server, its CA, the demo's signing root and the demo's registry store. The
# shipped skin (build/bin/skin_anima) keeps the built-in defaults.

installer=$state/installer
rm -rf "$installer/skin_anima"
mkdir -p "$installer"
cp -f "$bin/VantorelMoveloSetup" "$installer/"
cp -R "$bin/skin_anima" "$installer/skin_anima"
cp -f "$bin/demo/movelo-demo-drive" "$installer/"  # it runs the installer's start-up from there
sed -i \
  -e "s|^update_check_url=.*|update_check_url=$base/version-checking/zq/movelo-update-checking.ini|" \
  -e "s|^ca_bundle=.*|ca_bundle=$tls/ca.pem|" \
  -e "s|^signing_roots=.*|signing_roots=$signing/root.pem|" \
  -e "s|^registry_root=.*|registry_root=$registry|" \
  "$installer/skin_anima/Config.ini"

# ---------------------------------------------------------------------------------------------
# The run

display_usable() { [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; }

drive_status=
reason=
if [ "$headless" = 0 ] && display_usable; then
  say "Starting the installer on $DISPLAY: go through its windows${language:+ (pick $language in the main window)}"
  run "$installer/VantorelMoveloSetup" || true
else
  shots=$state/screenshots/$(date +%Y%m%d-%H%M%S)
  mkdir -p "$shots"
  say "No display: running the installer under Xvfb, driven by control name"
  say "Mid-download the release server is stopped ON PURPOSE (an outage), to show the download-failed page and Retry"
  display_file=$state/xvfb.display
  : > "$display_file"
  Xvfb -displayfd 9 -screen 0 1280x800x24 -nolisten tcp -noreset 9>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 200); do [ -s "$display_file" ] && break; sleep 0.05; done
  [ -s "$display_file" ] || { echo "demo: Xvfb did not start" >&2; exit 1; }
  drive_log=$state/drive.log
  drive_status=0
  run env DISPLAY=":$(head -n1 "$display_file")" "$installer/movelo-demo-drive" \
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

if [ "$untrusted" = 1 ]; then
  # This run is meant to fail: the setup is signed by a publisher the installer does not trust.
  if [ "${drive_status:-3}" = 3 ] && [ -n "$last_log" ] && grep -q "deleted the refused .*MoveloSetup.exe" "$last_log"; then
    say "Result: installation failed, as asked: the setup is signed by an untrusted publisher${reason:+ (the page: $reason)}"
    exit 0
  fi
  say "Result: WRONG: the setup of an untrusted publisher was not refused and deleted${reason:+ ($reason)}"
  exit 1
fi
if [ "${drive_status:-0}" = 0 ] && [ "$installed" = 1 ]; then
  say "Result: Vantorel Movelo installed in $location (run $location/MoveloApp.exe)"
  exit 0
fi
say "Result: FAILED: Vantorel Movelo is not installed${reason:+: $reason}"
exit 1
