#!/usr/bin/env bash
# Authenticode-signs the installer exe to ship: SHA-256, with an RFC 3161 time stamp, then checks
# the result with osslsigncode. The build runs it as its last step (cmake/SignSetupExe.cmake).
#
# Usage: sign-exe.sh IN OUT IDENTITY_DIR [KEY CERT TIMESTAMP_URL]
#   With KEY, CERT and TIMESTAMP_URL (a release): signs with the vendor's key (PEM, or a PKCS#11
#   URI osslsigncode understands) and certificate chain (PEM), stamped by that authority.
#   Without them (CI, the demo, a developer's build): a throw-away test identity is made once in
#   IDENTITY_DIR (root.pem is its root, the one to trust when checking) with the test PKI of
#   scripts/authenticode.sh, and the stamp comes from its built-in time-stamping authority.
# No private key of a release belongs in the repository or the build tree.
set -euo pipefail
if [ $# -ne 3 ] && [ $# -ne 6 ]; then
  echo "usage: $0 IN OUT IDENTITY_DIR [KEY CERT TIMESTAMP_URL]" >&2
  exit 2
fi
in=$1 out=$2 identity=$3
here=$(dirname "$(realpath "$0")")
tmp="$out.signing"
rm -f "$tmp"
trap 'rm -f "$tmp"' EXIT
description=(-n "Vantorel Movelo Setup" -i "https://www.vantorel.com/")

if [ $# -eq 6 ]; then
  key=$4 cert=$5 url=$6
  osslsigncode sign -certs "$cert" -key "$key" -h sha256 "${description[@]}" -ts "$url" \
    -in "$in" -out "$tmp" >/dev/null
  osslsigncode verify -in "$tmp" >/dev/null
else
  if [ ! -f "$identity/signer.pem" ] || [ ! -f "$identity/tsa-chain.pem" ]; then
    bash "$here/authenticode.sh" pki "$identity"
  fi
  osslsigncode sign -certs "$identity/signer.pem" -ac "$identity/ca.pem" -key "$identity/signer.key" -h sha256 \
    "${description[@]}" -TSA-certs "$identity/tsa-chain.pem" -TSA-key "$identity/tsa.key" \
    -in "$in" -out "$tmp" >/dev/null
  osslsigncode verify -CAfile "$identity/root.pem" -TSA-CAfile "$identity/root.pem" -in "$tmp" >/dev/null
fi
mv -f "$tmp" "$out"
