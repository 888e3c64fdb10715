#!/usr/bin/env bash
# Makes a release of the Linux program: the version folder of the per-user installation
# (bin/quorvel and its signature bin/quorvel.minisig) as a gzip tarball, the tarball's
# minisign signature, and an update manifest that offers it.
#
#   scripts/release.sh VERSION SECRET_KEY PUBLIC_KEY BASE_URL [OUT_DIR]
#
# SECRET_KEY and PUBLIC_KEY are minisign key files (minisign -G); minisign asks for the
# secret key's password when it has one. BASE_URL is where the tarball will be served
# from (https). The program is built for that version with the public key and
# MANIFEST_URL built in. Environment: MANIFEST_URL (default: the build's own),
# FLAVOUR (prod), BUILD_TYPE (Release), SIGNER ("Quorvel Releases"), NOTES, JOBS (2),
# RELEASE_BUILD_DIR (build-release-VERSION-FLAVOUR), PROGRAM_TARGET (quorvel).
set -euo pipefail
cd "$(dirname "$0")/.."

usage="usage: release.sh VERSION SECRET_KEY PUBLIC_KEY BASE_URL [OUT_DIR]"
version=${1:?$usage}
secret_key=${2:?$usage}
public_key=${3:?$usage}
base_url=${4:?$usage}
out_dir=${5:-dist/release}
flavour=${FLAVOUR:-prod}
build_type=${BUILD_TYPE:-Release}
signer=${SIGNER:-Quorvel Releases}
target=${PROGRAM_TARGET:-quorvel}
build_dir=${RELEASE_BUILD_DIR:-build-release-$version-$flavour}
platform=linux-$(uname -m)

fail() { echo "release: $*" >&2; exit 1; }
[[ "$version" =~ ^[0-9A-Za-z][0-9A-Za-z.+_-]{0,63}$ ]] || fail "the version may hold letters, digits, . + _ - only"
[[ "$base_url" == https://* ]] || fail "BASE_URL must be an https address"
[[ -f "$secret_key" && -f "$public_key" ]] || fail "the key files are missing"
command -v minisign >/dev/null || fail "minisign is missing (scripts/install-deps.sh installs it)"

# The public key is built in as the base64 of the whole key file. Update settings reach
# the build as the QUORVEL_* variables the flavour table gives way to.
encoded_key=$(base64 -w0 "$public_key")
export QUORVEL_UPDATE_PUBLIC_KEY="$encoded_key"
if [[ -n "${MANIFEST_URL:-}" ]]; then export QUORVEL_UPDATE_MANIFEST_URL="$MANIFEST_URL"; fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DQUORVEL_BUILD_ENV="$flavour" \
  -DQUORVEL_TESTS=OFF -DQUORVEL_RELEASE_VERSION="$version" >/dev/null
config="$build_dir/generated/common/build_config.h"
grep -qF "kUpdatePublicKey = \"$encoded_key\"" "$config" || fail "the build did not take the update key ($config)"
if [[ -n "${MANIFEST_URL:-}" ]]; then
  grep -qF "kUpdateManifestUrl = \"$MANIFEST_URL\"" "$config" || fail "the build did not take MANIFEST_URL ($config)"
fi
grep -qF "kUpdateManifestUrl = \"\"" "$config" && fail "the $flavour flavour has no update manifest URL: set MANIFEST_URL"
cmake --build "$build_dir" -j "${JOBS:-2}" --target "$target"

staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
install -D -m 0755 "$build_dir/bin/$target" "$staging/bin/quorvel"
# Fields are separated by tabs; the program shows the signer as the publisher.
comment=$(printf 'signer:%s\tversion:%s' "$signer" "$version")
minisign -S -s "$secret_key" -m "$staging/bin/quorvel" -x "$staging/bin/quorvel.minisig" -t "$comment" >/dev/null

mkdir -p "$out_dir"
tarball_name="quorvel-$version-$platform.tar.gz"
tarball="$out_dir/$tarball_name"
tar --sort=name --owner=0 --group=0 --numeric-owner -czf "$tarball" -C "$staging" .
minisign -S -s "$secret_key" -m "$tarball" -x "$tarball.minisig" -t "$comment" >/dev/null
minisign -V -q -p "$public_key" -m "$tarball" -x "$tarball.minisig" >/dev/null || fail "the tarball's signature does not verify"

jq -n --arg version "$version" --arg notes "${NOTES:-}" --arg date "$(date -u +%Y-%m-%dT%H:%M:%SZ)" \
  --arg platform "$platform" --arg url "${base_url%/}/$tarball_name" --arg signature "$(base64 -w0 "$tarball.minisig")" \
  '{version: $version, notes: $notes, pub_date: $date, platforms: {($platform): {url: $url, signature: $signature}}}' \
  >"$out_dir/latest.json"
echo "release: $tarball"
echo "release: $out_dir/latest.json"
