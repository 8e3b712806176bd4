#!/usr/bin/env bash
# Makes the self-signed certificate of the sample portal's HTTPS line (line 0) for 127.0.0.1, once, into
# build/certs/, and prints what the portal and Chromium need: the two file variables and the base64
# SHA-256 of the certificate's DER public key for --ignore-certificate-errors-spki-list. Nothing here is
# committed; delete build/certs/ to make a new pair.
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build/certs
cert=$dir/portal-cert.pem
key=$dir/portal-key.pem
mkdir -p "$dir"
if [ ! -s "$cert" ] || [ ! -s "$key" ]; then
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -sha256 -days 365 \
    -subj "/CN=127.0.0.1" -addext "subjectAltName=IP:127.0.0.1" \
    -keyout "$key" -out "$cert" 2>/dev/null
  chmod 600 "$key"
fi

spki=$(openssl x509 -in "$cert" -pubkey -noout | openssl pkey -pubin -outform der |
  openssl dgst -sha256 -binary | base64)

echo "export VELMORA_PORTAL_CERT=$PWD/$cert"
echo "export VELMORA_PORTAL_KEY=$PWD/$key"
echo "# for Chromium (Qt WebEngine): --ignore-certificate-errors-spki-list=$spki"
echo "$spki"
