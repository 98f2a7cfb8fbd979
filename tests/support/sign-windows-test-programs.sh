#!/usr/bin/env bash
# Authenticode-signs the Windows test programs for the signature tests, with a code-signing test
# PKI made here by the host's openssl (the same shape as tests/support/SigningKeys: a root, an
# intermediate CA, leaves under it, and a stranger's root, CA and leaf) and osslsigncode. Fixed
# validity dates keep the outcome the same on every run; RSA keys, which every crypt32 (Wine's
# too) verifies.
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
rm -rf "$pki"
mkdir -p "$pki"
cd "$pki"

cat >ca.cnf <<'EOF'
[ca]
default_ca = test
[test]
database = index.txt
new_certs_dir = .
serial = serial
default_md = sha256
policy = supplied
unique_subject = no
[supplied]
organizationName = supplied
commonName = supplied
[root]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[intermediate]
basicConstraints = critical,CA:TRUE,pathlen:0
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
[code]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
[tls]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
EOF
: >index.txt
echo 1000 >serial

valid_from=240101000000Z
valid_to=451231235959Z

# issue NAME COMMON_NAME ISSUER(self: self-signed) EXTENSIONS [START END]
issue() {
  local name=$1 cn=$2 issuer=$3 extensions=$4 start=${5:-$valid_from} end=${6:-$valid_to}
  openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$name.key" 2>/dev/null
  openssl req -new -key "$name.key" -subj "/O=Movelo Test/CN=$cn" -out "$name.csr"
  local signing=(-cert "$issuer.pem" -keyfile "$issuer.key")
  [ "$issuer" = self ] && signing=(-selfsign -keyfile "$name.key")
  openssl ca -batch -notext -config ca.cnf "${signing[@]}" -in "$name.csr" -extensions "$extensions" \
    -startdate "$start" -enddate "$end" -out "$name.pem" 2>/dev/null
}

issue root "Movelo Test Root" self root
issue ca "Movelo Test Code Signing CA" root intermediate
issue signer "Vantorel Test Publisher" ca code
issue expired "Vantorel Expired Publisher" ca code 240101000000Z 250101000000Z
issue tls "update.vantorel.test" ca tls
issue stranger-root "Stranger Root" self root
issue stranger-ca "Stranger Code Signing CA" stranger-root intermediate
issue stranger "Stranger Publisher" stranger-ca code

# sign IN OUT LEAF CHAIN DIGEST
sign() {
  rm -f "$2"
  osslsigncode sign -certs "$3.pem" -ac "$4.pem" -key "$3.key" -h "$5" -n "Movelo test program" \
    -in "$1" -out "$2" >/dev/null
}

sign "$checked" "$out/trusted.exe" signer ca sha256
sign "$checked" "$out/stranger.exe" stranger stranger-ca sha256
sign "$checked" "$out/expired.exe" expired ca sha256
sign "$checked" "$out/wrong-usage.exe" tls ca sha256
sign "$checked" "$out/sha1.exe" signer ca sha1
sign "$replacement" "$out/replacement.exe" signer ca sha256
cp "$checked" "$out/unsigned.exe"
cp root.pem "$out/root.pem"
cp stranger-root.pem "$out/stranger-root.pem"
