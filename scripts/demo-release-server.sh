# The demo's release server and what it serves, shared by the Linux and the Windows run of
# scripts/demo.sh (sourced from there, not run on its own). Each function works in the folder
# $state (build/demo-state or build-win/demo-state) and sets the variables it names.
#
#   demo_processes_stopped_on_exit     the EXIT/INT/TERM traps that stop what the run started
#   demo_tls_certificates              $tls: the HTTPS CA and the server's certificate
#   demo_publish_setup PROGRAM TARGET SIGNER [PACK ARGS...]
#                                      packs and signs a setup with $demo_strip, $demo_pack and
#                                      $demo_sign (SIGNER is signer or stranger)
#   demo_pick_ports                    $port, $http_port: two free ports next to each other
#   demo_update_check HOST SETUP_FOLDER
#                                      $base, the update-check file (with each setup's SHA-256,
#                                      which the installer checks after the join) and the
#                                      offline page
#   demo_release_server                nginx, stopped while $state/outage exists
#   demo_verdict STATUS INSTALLED SUCCESS FAILURE
#                                      says the run's result and ends it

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
# What a run stops besides its processes (the Windows run: its wineserver).
demo_extra_cleanup() { :; }
demo_cleanup() {
  local status=$?
  trap - EXIT INT TERM
  if [ -n "$child_pid" ]; then stop_process "$child_pid"; fi
  if [ -n "$server_pid" ]; then stop_process "$server_pid"; fi
  # nginx itself, should its keeper have gone without it
  if [ -n "${ngx:-}" ] && [ -s "$ngx/nginx.pid" ]; then stop_process "$(cat "$ngx/nginx.pid")"; fi
  demo_extra_cleanup
  if [ -n "$xvfb_pid" ]; then stop_process "$xvfb_pid"; fi
  rm -f "$state/outage"
  exit "$status"
}
demo_processes_stopped_on_exit() {
  trap demo_cleanup EXIT
  trap 'exit 130' INT TERM
}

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

demo_tls_certificates() {
  tls=$state/tls
  # RSA: Wine's certificate check fails on some ECDSA signatures, so an ECDSA set of an earlier
  # run is made again.
  if valid_for_a_day "$tls/ca.pem" && valid_for_a_day "$tls/server.pem" &&
    openssl x509 -in "$tls/server.pem" -noout -text | grep -q rsaEncryption; then return; fi
  say "Making the release server's CA and certificate in $tls"
  rm -rf "$tls" && mkdir -p "$tls"
  local rsa=(-newkey rsa:2048 -nodes)
  openssl req -x509 "${rsa[@]}" -days 3650 -subj '/CN=Vantorel Movelo Demo CA' \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign \
    -keyout "$tls/ca.key" -out "$tls/ca.pem" 2>/dev/null
  openssl req -new "${rsa[@]}" -subj '/CN=127.0.0.1' -keyout "$tls/server.key" -out "$tls/server.csr" 2>/dev/null
  printf '%s\n' basicConstraints=CA:FALSE keyUsage=critical,digitalSignature extendedKeyUsage=serverAuth \
    subjectAltName=IP:127.0.0.1,DNS:localhost > "$tls/server.ext"
  openssl x509 -req -days 825 -in "$tls/server.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca.key" \
    -CAcreateserial -extfile "$tls/server.ext" -out "$tls/server.pem" 2>/dev/null
}

# ---------------------------------------------------------------------------------------------
# What the release server serves

# Packs a setup program with its payload and signs it. The served file changes only when its
# content does, so its modification time (the server time the installer compares) stays put
# and a complete earlier download is reused. The caller sets:
#   demo_strip PROGRAM OUT            strips a program
#   demo_pack OUT PROGRAM ARGS...     appends the payload (movelo-demo-pack)
#   demo_sign FILE SIGNER             signs FILE in place as SIGNER (signer or stranger)
demo_publish_setup() {
  local program=$1 target=$2 signer=$3
  shift 3
  local name
  name=$(basename "$target")
  local packed=$stage/$signer-$name
  demo_strip "$program" "$stage/program"
  demo_pack "$packed.new" "$stage/program" "$@"
  if [ -f "$target" ] && [ -f "$packed" ] && cmp -s "$packed.new" "$packed"; then
    rm -f "$packed.new"
    return
  fi
  cp "$packed.new" "$stage/being-signed"
  demo_sign "$stage/being-signed" "$signer"
  mv -f "$stage/being-signed" "$target"
  mv -f "$packed.new" "$packed"
}

# Two free ports next to each other: HTTPS for the installer, plain HTTP for the browser (which
# does not know the demo CA) to show the offline download page.
port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
demo_pick_ports() {
  port=
  local candidate
  for candidate in 47443 47453 47463 47473 47483 47493 48443 48453 48463 48473; do
    if port_free "$candidate" && port_free $((candidate + 1)); then port=$candidate; break; fi
  done
  [ -n "$port" ] || { echo "demo: no free port for the release server" >&2; exit 1; }
  http_port=$((port + 1))
}

# The update-check file naming the setups in $www/SETUP_FOLDER, and the offline download page, for
# an installer that reaches the server as HOST (Wine: localhost).
demo_update_check() {
  local host=$1 setup_folder=$2
  demo_host=$host
  base=https://$host:$port
  cat > "$www/version-checking/zq/movelo-update-checking.ini" <<EOF
[Movelo]
CheckUpdateDownLoadUrl=$base/$setup_folder/MoveloSetup.exe
FrameworkUrl=$base/download/NDP452-KB2901954-Web.exe
DownLoadUrl=http://$host:$http_port/download/
EOF
  local published
  for published in "$www/$setup_folder/MoveloSetup.exe" "$www/download/NDP452-KB2901954-Web.exe"; do
    [ -f "$published" ] || continue
    echo "$(basename "$published").sha256=$(sha256sum "$published" | cut -d' ' -f1)" \
      >> "$www/version-checking/zq/movelo-update-checking.ini"
  done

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
}

# ---------------------------------------------------------------------------------------------
# The release server: nginx in the foreground, kept running by a small loop that stops it while
# the outage file exists and starts it again on the same ports when the file is gone.

demo_release_server() {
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

  local up=0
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
  say "Release server: $base/ (offline page http://$demo_host:$http_port/download/)"
}

# Starts Xvfb; $display names it.
demo_xvfb() {
  local display_file=$state/xvfb.display
  : > "$display_file"
  Xvfb -displayfd 9 -screen 0 1280x800x24 -nolisten tcp -noreset 9>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 200); do [ -s "$display_file" ] && break; sleep 0.05; done
  [ -s "$display_file" ] || { echo "demo: Xvfb did not start" >&2; exit 1; }
  display=:$(head -n1 "$display_file")
}

# ---------------------------------------------------------------------------------------------
# The run's result

# demo_verdict STATUS INSTALLED SUCCESS FAILURE: ends the run, with 0 when it went as asked.
# STATUS is the driver's exit status (empty: not known), INSTALLED 1 when the product is in its
# folder; $untrusted, $last_log and $reason come from the run. An --untrusted-setup run is meant
# to fail: the setup is signed by a publisher the installer does not trust.
demo_verdict() {
  local status=$1 installed=$2 success=$3 failure=$4
  if [ "$untrusted" = 1 ]; then
    if { [ -z "$status" ] || [ "$status" = 3 ]; } && [ -n "$last_log" ] &&
      grep -q "deleted the refused .*MoveloSetup.exe" "$last_log"; then
      say "Result: installation failed, as asked: the setup is signed by an untrusted publisher${reason:+ (the page: $reason)}"
      exit 0
    fi
    say "Result: WRONG: the setup of an untrusted publisher was not refused and deleted${reason:+ ($reason)}"
    exit 1
  fi
  if { [ -z "$status" ] || [ "$status" = 0 ]; } && [ "$installed" = 1 ]; then
    say "Result: $success"
    exit 0
  fi
  say "Result: FAILED: $failure${reason:+: $reason}"
  exit 1
}
