#!/usr/bin/env bash
# The Windows installer of a cross build: quorvel.exe (and quorvel-bridge.exe when built)
# signed with osslsigncode, put with the WebView2 loader into a per-user NSIS installer
# (src/platform/windows/installer/quorvel.nsi), itself and its uninstaller signed too.
#
#   scripts/windows-installer.sh BUILD_DIR OUT_DIR
#
# Writes OUT_DIR/quorvel-setup-VERSION.exe. The signing certificate and key (PEM) come from
# QUORVEL_SIGN_CERT and QUORVEL_SIGN_KEY; without them a certificate made for this run signs
# (a test signature, which Windows does not trust), and the script says so.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: windows-installer.sh BUILD_DIR OUT_DIR}
out=${2:?usage: windows-installer.sh BUILD_DIR OUT_DIR}

fail() { echo "windows-installer: $*" >&2; exit 1; }
command -v makensis >/dev/null || fail "makensis is missing (scripts/install-deps.sh installs nsis)"
command -v osslsigncode >/dev/null || fail "osslsigncode is missing (scripts/install-deps.sh installs it)"
for file in quorvel.exe WebView2Loader.dll; do
  [[ -f "$build/bin/$file" ]] || fail "$build/bin/$file is missing: make windows builds it"
done
version=$(tr -d '\n' < "$build/version.txt")
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "the version $version is not three numbers, which the installer's version needs"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cert=${QUORVEL_SIGN_CERT:-}
key=${QUORVEL_SIGN_KEY:-}
if [[ -z "$cert" || -z "$key" ]]; then
  echo "windows-installer: no QUORVEL_SIGN_CERT / QUORVEL_SIGN_KEY: signing with a test certificate made for this run" >&2
  cert="$work/signer.pem" key="$work/signer.key"
  openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "/CN=quorvel test signer" \
    -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
    -keyout "$key" -out "$cert" 2>/dev/null
fi
sign() {  # sign IN OUT
  rm -f "$2"
  osslsigncode sign -certs "$cert" -key "$key" -h sha256 -n "quorvel" -in "$1" -out "$2" >/dev/null
}

mkdir -p "$work/files" "$out"
for program in quorvel.exe quorvel-bridge.exe; do
  [[ -f "$build/bin/$program" ]] || continue
  # The debug information stays with the build (it is most of the file).
  x86_64-w64-mingw32-strip --strip-debug -o "$work/$program" "$build/bin/$program"
  sign "$work/$program" "$work/files/$program"
done
cp "$build/bin/WebView2Loader.dll" "$work/files/"

# makensis writes the uninstaller into the installer after this command signed it in place.
cat > "$work/sign-in-place.sh" <<SIGN
#!/usr/bin/env bash
set -euo pipefail
osslsigncode sign -certs "$cert" -key "$key" -h sha256 -n "quorvel" -in "\$1" -out "\$1.signed" >/dev/null
mv "\$1.signed" "\$1"
SIGN
chmod +x "$work/sign-in-place.sh"

setup="$out/quorvel-setup-$version.exe"
makensis -V2 -DVERSION="$version" -DSOURCE="$work/files" -DOUTFILE="$work/quorvel-setup.exe" \
  -DSIGN_UNINSTALLER="$work/sign-in-place.sh" src/platform/windows/installer/quorvel.nsi
sign "$work/quorvel-setup.exe" "$setup"
echo "$setup"
