#!/usr/bin/env bash
# Signs a setup program the way the installer checks it (platform/SignatureCheck.h): appends a
# detached CMS (PKCS#7) signature over the file's bytes, optionally an RFC 3161 time-stamp token
# over that signature, a 12-byte info block and a fixed trailer,
#   [program][DER signature][DER token]
#   [0 0 2 0 0][token length, 24-bit big-endian][signature length, 32-bit big-endian]["~Setup signature appended~\n"]
# Without a time stamp the token is absent and its length 0 (the form files had before time stamps).
# The file is replaced in one step, keeping its mode. A file that already carries a signature is
# refused, so a signature never covers another one by mistake.
#
# Usage: scripts/sign-setup.sh [--tsa URL] FILE KEY CERT [CHAIN]
#   --tsa  an RFC 3161 time-stamping authority (HTTP POST of application/timestamp-query)
#   KEY    the signer's private key (PEM)
#   CERT   the signer's certificate (PEM); it should allow code signing
#   CHAIN  optional PEM file of intermediate certificates to carry in the signature
set -euo pipefail

tsa=
if [ "${1:-}" = --tsa ]; then
  tsa=${2:?--tsa needs a URL}
  shift 2
fi
if (($# < 3 || $# > 4)); then
  echo "usage: $0 [--tsa URL] FILE KEY CERT [CHAIN]" >&2
  exit 2
fi
file=$1 key=$2 cert=$3 chain=${4:-}
magic='~Setup signature appended~'$'\n'

for f in "$file" "$key" "$cert" ${chain:+"$chain"}; do
  [ -f "$f" ] || { echo "sign-setup: no such file: $f" >&2; exit 1; }
done
if [ "$(stat -c %s "$file")" -ge ${#magic} ] && tail -c ${#magic} "$file" | cmp -s - <(printf '%s' "$magic"); then
  echo "sign-setup: $file is already signed" >&2
  exit 1
fi

work=$(mktemp -d)
out=
trap 'rm -rf "$work" ${out:+"$out"}' EXIT
openssl cms -sign -binary -md sha256 -nosmimecap -in "$file" -signer "$cert" -inkey "$key" \
  ${chain:+-certfile "$chain"} -outform DER -out "$work/sig.der"

: >"$work/token.der"
if [ -n "$tsa" ]; then
  openssl ts -query -data "$work/sig.der" -sha256 -cert -out "$work/query.tsq" 2>/dev/null
  curl -sS --fail --noproxy '*' --max-time 60 -H 'Content-Type: application/timestamp-query' \
    --data-binary @"$work/query.tsq" -o "$work/reply.tsr" "$tsa"
  openssl ts -reply -in "$work/reply.tsr" -text 2>/dev/null | grep -q '^Status: Granted' || {
    echo "sign-setup: the time-stamping authority refused the request" >&2
    exit 1
  }
  openssl ts -reply -in "$work/reply.tsr" -token_out -out "$work/token.der" 2>/dev/null
fi

len=$(stat -c %s "$work/sig.der")
tlen=$(stat -c %s "$work/token.der")
byte() { printf "\\$(printf '%03o' $(( ($1) & 255 )))"; }
{
  cat "$file" "$work/sig.der" "$work/token.der"
  printf '\000\000\002\000\000'
  byte $((tlen >> 16)); byte $((tlen >> 8)); byte $tlen
  byte $((len >> 24)); byte $((len >> 16)); byte $((len >> 8)); byte $len
  printf '%s' "$magic"
} > "$work/signed"

out=$(mktemp "$file.signing.XXXXXX")
cat "$work/signed" > "$out"
chmod --reference="$file" "$out"
mv -f "$out" "$file"
