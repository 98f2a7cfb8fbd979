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
#   nested.exe                      sha1.exe with a nested SHA-256 signature of the trusted publisher
#   nested-sha1.exe                 sha1.exe with a nested SHA-1 signature
#   nested-stranger.exe             stranger.exe with a nested SHA-256 signature of the trusted publisher
#   revoked.exe, listed.exe         ... by certificates naming the CRL at crl-url.txt; revoked is on it
#   expired-stamped.exe             expired.exe's signer, time-stamped (RFC 3161) in June 2024, while valid
#   expired-late-stamp.exe          ... time-stamped in June 2025, after it ended
#   expired-outsider-stamp.exe      ... time-stamped in June 2024 by the stranger's TSA, which nobody trusts
#   unsigned.exe                    CHECKED as it is
#   replacement.exe                 REPLACEMENT signed by the trusted publisher
#   ca.crl, crl-url.txt             the intermediate's revocation list (DER) and the address the
#                                   certificates name for it (http://localhost:PORT/ca.crl, a port
#                                   chosen here so that concurrent builds do not share one)
#   signer.pin, listed.pin          "sha256:<hex>" publisher pins of those certificates' keys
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
crl_url="http://localhost:$((20000 + RANDOM % 30000))/ca.crl"
bash "$authenticode" pki "$pki" "$crl_url"

# sign IN OUT LEAF CHAIN DIGEST [OPTIONS...]
sign() { bash "$authenticode" sign "$1" "$2" "$pki" "$3" "$4" "${@:5}"; }
pin() { openssl x509 -in "$1" -pubkey -noout | openssl pkey -pubin -outform DER | openssl sha256 -r | sed 's/ .*//;s/^/sha256:/'; }
june2024=1717200000
june2025=1748736000

sign "$checked" "$out/trusted.exe" signer ca sha256
sign "$checked" "$out/stranger.exe" stranger stranger-ca sha256
sign "$checked" "$out/expired.exe" expired ca sha256
sign "$checked" "$out/wrong-usage.exe" tls ca sha256
sign "$checked" "$out/sha1.exe" signer ca sha1
sign "$out/sha1.exe" "$out/nested.exe" signer ca sha256 -nest
sign "$out/sha1.exe" "$out/nested-sha1.exe" signer ca sha1 -nest
sign "$out/stranger.exe" "$out/nested-stranger.exe" signer ca sha256 -nest
sign "$checked" "$out/revoked.exe" revoked ca sha256
sign "$checked" "$out/listed.exe" listed ca sha256
sign "$checked" "$out/expired-stamped.exe" expired ca sha256 \
  -TSA-certs "$pki/tsa-chain.pem" -TSA-key "$pki/tsa.key" -TSA-time $june2024
sign "$checked" "$out/expired-late-stamp.exe" expired ca sha256 \
  -TSA-certs "$pki/tsa-chain.pem" -TSA-key "$pki/tsa.key" -TSA-time $june2025
sign "$checked" "$out/expired-outsider-stamp.exe" expired ca sha256 \
  -TSA-certs "$pki/stranger-tsa-chain.pem" -TSA-key "$pki/stranger-tsa.key" -TSA-time $june2024
sign "$replacement" "$out/replacement.exe" signer ca sha256
cp "$pki/ca.crl" "$out/ca.crl"
printf '%s' "$crl_url" >"$out/crl-url.txt"
pin "$pki/signer.pem" >"$out/signer.pin"
pin "$pki/listed.pem" >"$out/listed.pin"
cp "$checked" "$out/unsigned.exe"
cp "$pki/root.pem" "$out/root.pem"
cp "$pki/stranger-root.pem" "$out/stranger-root.pem"
