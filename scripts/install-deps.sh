#!/usr/bin/env bash
# Installs what the build and the tests need and is missing: Debian packages listed in
# scripts/deps/apt-*.txt, the NuGet packages of scripts/deps/nuget-windows.txt, then the
# page's npm packages. Safe to run again and again.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
for list in scripts/deps/apt-*.txt; do
  while read -r package _; do
    [[ -z "$package" || "$package" == \#* ]] && continue
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done < "$list"
done

# Node.js may come from another packager than Debian with npm inside; take Debian's only
# when there is none at all.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  missing+=(nodejs npm)
fi

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  as_root=()
  [[ $(id -u) -eq 0 ]] || as_root=(sudo)
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The Windows build cross-compiles libsodium from Debian's source package
# (scripts/windows-libsodium.sh), so apt needs Debian's source lists beside the binary ones.
# grep reads to the end: with -q it would stop at the first of several versions, apt-cache
# would end on a broken pipe, and under pipefail the lists would be added and refreshed on
# every run.
if ! apt-cache showsrc libsodium 2>/dev/null | grep '^Version:' >/dev/null; then
  as_root=()
  [[ $(id -u) -eq 0 ]] || as_root=(sudo)
  if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      "${as_root[@]}" tee /etc/apt/sources.list.d/quorvel-deb-src.sources >/dev/null
  elif [[ -f /etc/apt/sources.list ]]; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | "${as_root[@]}" tee /etc/apt/sources.list.d/quorvel-deb-src.list >/dev/null
  fi
  echo "Adding Debian's source package lists"
  "${as_root[@]}" apt-get update -qq
fi

# The WebView2 SDK for the Windows build, from NuGet.
bash scripts/restore-nuget.sh

# npm ci only when the lock file changed since the last install.
for project in panel devservice; do
  [[ -f "$project/package-lock.json" ]] || continue
  stamp="$project/node_modules/.quorvel-installed"
  if [[ ! -f "$stamp" || "$project/package-lock.json" -nt "$stamp" ]]; then
    echo "Installing npm packages for $project"
    (cd "$project" && npm ci --no-audit --no-fund --loglevel=error)
    touch "$stamp"
  fi
done
