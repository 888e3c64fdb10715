#!/usr/bin/env bash
# The demo for now: a scripted session through quorvel-bridge on the fake desktop.
set -euo pipefail
build_dir=${1:-build}
bridge="$build_dir/bin/quorvel-bridge"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export APPDATA="$home/roaming" LOCALAPPDATA="$home/local"

echo "quorvel demo: the native side answering the page's commands on the in-memory desktop."
echo "(The panel window arrives with a later release.)"
echo
while IFS= read -r request; do
  [[ -z "$request" ]] && continue
  echo "> $request"
  echo "$request" | "$bridge" --desktop fake | sed 's/^/< /'
done < scripts/demo-session.jsonl
