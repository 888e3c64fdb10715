#!/usr/bin/env bash
# Makes a release of the Windows program: the signed per-user installer
# (scripts/windows-installer.sh), its minisign signature, and an update manifest whose
# `windows-x86_64` entry offers it.
#
#   scripts/windows-release.sh VERSION SECRET_KEY PUBLIC_KEY BASE_URL [OUT_DIR]
#
# SECRET_KEY and PUBLIC_KEY are minisign key files (minisign -G); minisign asks for the
# secret key's password when it has one. BASE_URL is where the installer will be served
# from (https). The program is cross-built for that version with the public key and
# MANIFEST_URL built in. Environment: MANIFEST_URL (default: the build's own), FLAVOUR
# (prod), SIGNER ("Quorvel Releases"), NOTES, JOBS (2), RELEASE_BUILD_DIR
# (build-windows-release-VERSION-FLAVOUR), and QUORVEL_SIGN_CERT / QUORVEL_SIGN_KEY for
# the code signature (windows-installer.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

usage="usage: windows-release.sh VERSION SECRET_KEY PUBLIC_KEY BASE_URL [OUT_DIR]"
version=${1:?$usage}
secret_key=${2:?$usage}
public_key=${3:?$usage}
base_url=${4:?$usage}
out_dir=${5:-dist/windows}
flavour=${FLAVOUR:-prod}
signer=${SIGNER:-Quorvel Releases}
build_dir=${RELEASE_BUILD_DIR:-build-windows-release-$version-$flavour}
platform=windows-x86_64

fail() { echo "windows-release: $*" >&2; exit 1; }
# The installer's own version is three numbers.
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "the version must be three numbers (1.2.3)"
[[ "$base_url" == https://* ]] || fail "BASE_URL must be an https address"
[[ -f "$secret_key" && -f "$public_key" ]] || fail "the key files are missing"
command -v minisign >/dev/null || fail "minisign is missing (scripts/install-deps.sh installs it)"

# The public key is built in as the base64 of the whole key file.
encoded_key=$(base64 -w0 "$public_key")
export QUORVEL_UPDATE_PUBLIC_KEY="$encoded_key"
if [[ -n "${MANIFEST_URL:-}" ]]; then export QUORVEL_UPDATE_MANIFEST_URL="$MANIFEST_URL"; fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DQUORVEL_BUILD_ENV="$flavour" -DQUORVEL_TESTS=OFF -DQUORVEL_RELEASE_VERSION="$version" >/dev/null
config="$build_dir/generated/common/build_config.h"
grep -qF "kUpdatePublicKey = \"$encoded_key\"" "$config" || fail "the build did not take the update key ($config)"
if [[ -n "${MANIFEST_URL:-}" ]]; then
  grep -qF "kUpdateManifestUrl = \"$MANIFEST_URL\"" "$config" || fail "the build did not take MANIFEST_URL ($config)"
fi
grep -qF "kUpdateManifestUrl = \"\"" "$config" && fail "the $flavour flavour has no update manifest URL: set MANIFEST_URL"
# The Windows program reads its own manifest, not the Linux one a flavour may name.
grep -qE 'kUpdateManifestUrl = "https://[^"]*/windows/latest\.json"' "$config" ||
  fail "the update manifest URL must be an https address ending in /windows/latest.json: set MANIFEST_URL"
cmake --build "$build_dir" -j "${JOBS:-2}" --target quorvel

mkdir -p "$out_dir"
setup=$(bash scripts/windows-installer.sh "$build_dir" "$out_dir" | tail -1)
# Fields are separated by tabs; the updater checks the version named here.
comment=$(printf 'signer:%s\tversion:%s' "$signer" "$version")
minisign -S -s "$secret_key" -m "$setup" -x "$setup.minisig" -t "$comment" >/dev/null
minisign -V -q -p "$public_key" -m "$setup" -x "$setup.minisig" >/dev/null || fail "the installer's signature does not verify"

jq -n --arg version "$version" --arg notes "${NOTES:-}" --arg date "$(date -u +%Y-%m-%dT%H:%M:%SZ)" \
  --arg platform "$platform" --arg url "${base_url%/}/$(basename "$setup")" --arg signature "$(base64 -w0 "$setup.minisig")" \
  '{version: $version, notes: $notes, pub_date: $date, platforms: {($platform): {url: $url, signature: $signature}}}' \
  >"$out_dir/latest.json"
echo "windows-release: $setup"
echo "windows-release: $out_dir/latest.json"
