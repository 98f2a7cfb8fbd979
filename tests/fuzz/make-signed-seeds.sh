#!/usr/bin/env bash
# Makes the seeds that need the test PKI: a code-signing PKI in OUT/pki (its root is what the
# signature harness trusts), then setup programs unsigned and signed by each of its signers in
# OUT/seeds/signed_image, and demo setups packed with files and settings, unsigned and signed,
# in OUT/seeds/setup_payload.
# Usage: make-signed-seeds.sh PKI_TOOL PACK_TOOL SIGN_SCRIPT OUT
set -euo pipefail
pki_tool=$1 pack_tool=$2 sign=$3 out=$4
pki=$out/pki
signed=$out/seeds/signed_image
packed=$out/seeds/setup_payload
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rm -rf "$pki" "$signed" "$packed"
mkdir -p "$signed" "$packed"
"$pki_tool" "$pki" >/dev/null

printf '#!/bin/sh\necho "Vantorel Movelo setup"\n' > "$work/program"
printf 'MoveloApp 3.0.0\n' > "$work/MoveloApp.exe"
printf 'Read me\r\n' > "$work/readme.txt"
"$pack_tool" "$work/packed" "$work/program" --file "MoveloApp.exe=$work/MoveloApp.exe" \
  --file "readme.txt=$work/readme.txt" --set "registry_root=/tmp/registry" --set "step_ms=150"
"$pack_tool" "$work/settings-only" "$work/program" --set "object_scope=demo" --set "step_ms=100"

# sign-setup.sh FILE KEY CERT CHAIN with the files of the PKI tool.
sign_as() {
  local file=$1 stem=$2 chain=$3
  bash "$sign" "$file" "$pki/$stem.key" "$pki/$stem.pem" "$pki/$chain.pem"
}

cp "$work/program" "$signed/unsigned"
for signer in signer expired tls stranger; do
  chain=ca
  [ "$signer" = stranger ] && chain=stranger-ca
  cp "$work/program" "$signed/$signer"
  sign_as "$signed/$signer" "$signer" "$chain"
done

cp "$work/packed" "$packed/unsigned"
cp "$work/settings-only" "$packed/settings-only"
cp "$work/program" "$packed/no-payload"
cp "$work/packed" "$packed/signed"
sign_as "$packed/signed" signer ca
cp "$packed/signed" "$signed/packed-signed"
