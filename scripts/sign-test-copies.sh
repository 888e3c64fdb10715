#!/usr/bin/env bash
# Three copies of the Windows build's signature probe for the code-signing tests, signed
# with osslsigncode under a certificate made for the test (never a real one):
#   BUILD_DIR/signed/unsigned.exe   as built
#   BUILD_DIR/signed/signed.exe     signed by "quorvel test signer"
#   BUILD_DIR/signed/tampered.exe   the signed copy with one byte of its code changed
# and BUILD_DIR/signed/signer.cer, the certificate (DER) the tests trust in their Wine prefix,
# with signer.thumbprint, its SHA-1 hash in upper-case hexadecimal.
set -euo pipefail
build=$1
out="$build/signed"
probe="$build/bin/quorvel-signature-probe.exe"
rm -rf "$out"; mkdir -p "$out"
openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=quorvel test signer" \
  -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
  -keyout "$out/signer.key" -out "$out/signer.pem" 2>/dev/null
openssl x509 -in "$out/signer.pem" -outform der -out "$out/signer.cer"
openssl x509 -in "$out/signer.pem" -noout -fingerprint -sha1 | sed 's/.*=//; s/://g' | tr -d '\n' > "$out/signer.thumbprint"
cp "$probe" "$out/unsigned.exe"
osslsigncode sign -certs "$out/signer.pem" -key "$out/signer.key" -h sha256 -n "quorvel test" \
  -in "$probe" -out "$out/signed.exe" >/dev/null
cp "$out/signed.exe" "$out/tampered.exe"
# A byte of the first section (past the 1 KiB of headers), which the signature covers.
offset=1100
byte=$(od -An -tu1 -j "$offset" -N1 "$out/tampered.exe" | tr -d ' ')
printf "$(printf '\\%03o' $(( (byte + 1) % 256 )))" | dd of="$out/tampered.exe" bs=1 seek="$offset" conv=notrunc status=none
rm -f "$out/signer.key"
