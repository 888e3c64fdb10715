#!/usr/bin/env bash
# libsodium for the Windows cross build: Debian's source package, built with MinGW-w64 into
# a cache folder shared by every checkout on this machine (built once; a second run only
# prints the folder). The Windows build reads include/ and lib/libsodium.a from there.
#   scripts/windows-libsodium.sh        prints the folder, building it first when missing
set -euo pipefail

host=x86_64-w64-mingw32
cache=${XDG_CACHE_HOME:-$HOME/.cache}/quorvel
# The version apt would fetch now; the folder is named after it, so a security update of
# the source package builds afresh.
version=$(apt-cache showsrc libsodium 2>/dev/null | awk '/^Version:/ {print $2; exit}')
if [[ -z "$version" ]]; then
  echo "windows-libsodium: apt knows no libsodium source package (scripts/install-deps.sh adds Debian's source lists)" >&2
  exit 1
fi
out="$cache/mingw-libsodium-$version"
if [[ -f "$out/lib/libsodium.a" && -f "$out/include/sodium.h" ]]; then
  echo "$out"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(
  cd "$work"
  apt-get source -qq "libsodium=$version" >/dev/null 2>&1 ||
    { echo "windows-libsodium: apt-get source libsodium=$version failed" >&2; exit 1; }
  cd libsodium-*/
  echo "windows-libsodium: building libsodium $version for Windows (once)" >&2
  autoreconf -fi >/dev/null 2>&1
  ./configure --host=$host CC=$host-gcc-posix --prefix="$work/install" --disable-shared --enable-static \
    --disable-dependency-tracking --enable-minimal >/dev/null
  make -j"${JOBS:-1}" >/dev/null
  make install >/dev/null
)
mkdir -p "$cache"
rm -rf "$out.part"
mv "$work/install" "$out.part"
mv "$out.part" "$out"
echo "$out"
