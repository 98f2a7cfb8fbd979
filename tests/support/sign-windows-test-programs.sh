#!/usr/bin/env bash
# Authenticode-signs the Windows test programs for the signature tests, with the code-signing test
# PKI of scripts/authenticode.sh (the same shape as tests/support/SigningKeys: a root, an
# intermediate CA, leaves under it, and a stranger's root, CA and leaf), made in OUT_DIR/pki.
#
# Usage: sign-windows-test-programs.sh OUT_DIR CHECKED.exe REPLACEMENT.exe
# Writes into OUT_DIR:
#   root.pem, stranger-root.pem     the trusted root, and the root of the stranger's PKI
#   trusted.exe                     CHECKED signed by the trusted publisher (SHA-256)
#   stranger.exe                    ... by a publisher under the stranger's root
#   expired.exe                     ... by a certificate whose validity ended in 2025
#   wrong-usage.exe                 ... by a certificate for TLS servers, not code signing
#   sha1.exe                        ... by the trusted publisher, with SHA-1 digests only
#   unsigned.exe                    CHECKED as it is
#   replacement.exe                 REPLACEMENT signed by the trusted publisher
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: $0 OUT_DIR CHECKED.exe REPLACEMENT.exe" >&2
  exit 2
fi
out=$1
checked=$(realpath "$2")
replacement=$(realpath "$3")
mkdir -p "$out"
out=$(realpath "$out")
pki=$out/pki

authenticode=$(dirname "$(realpath "$0")")/../../scripts/authenticode.sh
bash "$authenticode" pki "$pki"

# sign IN OUT LEAF CHAIN DIGEST
sign() { bash "$authenticode" sign "$1" "$2" "$pki" "$3" "$4" "$5"; }

sign "$checked" "$out/trusted.exe" signer ca sha256
sign "$checked" "$out/stranger.exe" stranger stranger-ca sha256
sign "$checked" "$out/expired.exe" expired ca sha256
sign "$checked" "$out/wrong-usage.exe" tls ca sha256
sign "$checked" "$out/sha1.exe" signer ca sha1
sign "$replacement" "$out/replacement.exe" signer ca sha256
cp "$checked" "$out/unsigned.exe"
cp "$pki/root.pem" "$out/root.pem"
cp "$pki/stranger-root.pem" "$out/stranger-root.pem"
