#!/usr/bin/env bash
# Authenticode signing of Windows programs on the Linux host, with the host's openssl and
# osslsigncode: the code-signing PKI of the Windows tests and of the Windows demo, made the same
# way for both. Fixed validity dates keep a test's outcome the same on every run; RSA keys, which
# every crypt32 (Wine's too) verifies.
#
#   authenticode.sh pki DIR [CRL_URL]
#       Makes in DIR (emptied first) the shape of tests/support/SigningKeys: a root, an
#       intermediate CA, leaves under it, and a stranger's root, CA and leaf. NAME.pem and
#       NAME.key for root, ca, signer (code signing), expired (validity ended in 2025), tls (for
#       TLS servers, not code signing), stranger-root, stranger-ca, stranger (code signing),
#       revoked and listed (code signing, naming CRL_URL as their CRL distribution point; revoked
#       is on the intermediate's list ca.crl, DER), tsa (a time-stamping authority under the root;
#       tsa-chain.pem holds it and the root), stranger-tsa (one under the stranger's root, with
#       stranger-tsa-chain.pem).
#   authenticode.sh sign IN OUT DIR LEAF CHAIN [DIGEST [OSSLSIGNCODE OPTIONS...]]
#       Signs IN into OUT with DIR/LEAF.key, carrying DIR/LEAF.pem and DIR/CHAIN.pem; DIGEST
#       sha256 (default) or sha1. Further options go to osslsigncode ("-nest" adds a signature to
#       a signed IN; "-TSA-certs F -TSA-key K -TSA-time T" stamps with a built-in RFC 3161
#       authority; "-ts URL" with a server).
set -euo pipefail

usage() {
  echo "usage: $0 pki DIR [CRL_URL] | sign IN OUT DIR LEAF CHAIN [DIGEST [OPTIONS...]]" >&2
  exit 2
}

make_pki() {
  local pki=$1
  export MOVELO_CRL_URL=${2:-http://localhost:9/ca.crl}
  rm -rf "$pki"
  mkdir -p "$pki"
  cd "$pki"
  cat >ca.cnf <<'CNF'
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
[code_crl]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
crlDistributionPoints = URI:${ENV::MOVELO_CRL_URL}
[tsa]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = critical,timeStamping
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
[tls]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
CNF
  : >index.txt
  echo 1000 >serial

  local valid_from=240101000000Z valid_to=451231235959Z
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
  issue revoked "Vantorel Revoked Publisher" ca code_crl
  issue listed "Vantorel Listed Publisher" ca code_crl
  issue tsa "Movelo Test Time Stamps" root tsa
  issue stranger-tsa "Stranger Time Stamps" stranger-root tsa
  cat tsa.pem root.pem >tsa-chain.pem
  cat stranger-tsa.pem stranger-root.pem >stranger-tsa-chain.pem
  openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -revoke revoked.pem 2>/dev/null
  openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -gencrl -crldays 3650 -out ca.crl.pem 2>/dev/null
  openssl crl -in ca.crl.pem -outform DER -out ca.crl
}

sign() {
  local in=$1 out=$2 pki=$3 leaf=$4 chain=$5 digest=${6:-sha256}
  shift 6 || shift $#
  rm -f "$out"
  osslsigncode sign -certs "$pki/$leaf.pem" -ac "$pki/$chain.pem" -key "$pki/$leaf.key" -h "$digest" \
    -n "Movelo test program" "$@" -in "$in" -out "$out" >/dev/null
}

[ $# -ge 1 ] || usage
case $1 in
  pki) [ $# -eq 2 ] || [ $# -eq 3 ] || usage; shift; make_pki "$@" ;;
  sign) [ $# -ge 6 ] || usage; shift; sign "$@" ;;
  *) usage ;;
esac
