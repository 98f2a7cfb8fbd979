#!/usr/bin/env bash
# Runs a command with an administrator's settings file for the installer in place, without
# touching the machine's own /etc: in a private mount namespace, /etc gets an overlay whose
# vantorel-movelo/settings.ini (root's, mode 0644, in a folder of mode 0755) is the given file.
# The installer then reads it as it reads the real one. Needs root (as CI and the demo machine
# run), since only root's file is trusted.
# Usage: scripts/with-admin-settings.sh SETTINGS.ini COMMAND [ARGS...]
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 SETTINGS.ini COMMAND [ARGS...]" >&2
  exit 2
fi
settings=$(realpath "$1")
shift
if [ "$(id -u)" != 0 ]; then
  echo "with-admin-settings: the installer trusts only root's settings file; run this as root" >&2
  exit 2
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/movelo-etc-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/upper/vantorel-movelo" "$work/work"
install -m 0644 -o root -g root "$settings" "$work/upper/vantorel-movelo/settings.ini"
chmod 0755 "$work/upper/vantorel-movelo"
# The overlay lives only in the new namespace; the command keeps every other mount as it is.
unshare --mount --propagation private -- sh -c '
  mount -t overlay movelo-etc -o "lowerdir=/etc,upperdir=$1/upper,workdir=$1/work" /etc || exit 125
  shift
  exec "$@"' sh "$work" "$@"
