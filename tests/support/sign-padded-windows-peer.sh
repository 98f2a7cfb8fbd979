#!/usr/bin/env bash
# A large signed Windows setup for the flow tests: PROGRAM with BYTES of padding after it, signed by
# the trusted publisher of the PKI that sign-windows-test-programs.sh left in PKI_DIR. Authenticode
# covers the bytes after the image, so the padding must be there before signing (on Linux the test
# pads and then appends its signature at run time). The padding is a fixed pseudo-random stream
# (AES-CTR over zeros): ranges joined in a wrong order do not match it. Padding and signing take
# about a second.
#
# Usage: sign-padded-windows-peer.sh OUT.exe PROGRAM.exe BYTES PKI_DIR
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: $0 OUT.exe PROGRAM.exe BYTES PKI_DIR" >&2
  exit 2
fi
out=$1
program=$2
bytes=$3
pki=$4
padded=$out.unsigned
trap 'rm -f "$padded"' EXIT

cp "$program" "$padded"
zero=00000000000000000000000000000000
# head closes the pipe once it has its bytes; openssl's complaint about that is expected.
openssl enc -aes-128-ctr -nosalt -K "$zero" -iv "$zero" -in /dev/zero 2>/dev/null | head -c "$bytes" >>"$padded" || true
[ "$(stat -c %s "$padded")" -eq "$(($(stat -c %s "$program") + bytes))" ]
bash "$(dirname "$(realpath "$0")")/../../scripts/authenticode.sh" sign "$padded" "$out" "$pki" signer ca
