#!/usr/bin/env bash
# The demo for now: one quorvel-bridge process on the in-memory desktop plays a scripted
# session (default scripts/demo/commands-session.jsonl), optionally on a scene file, and
# each request is shown with its answer.
# A session line may carry a "note" member: it is printed as a heading, never sent.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
session=${2:-scripts/demo/commands-session.jsonl}
scene=${3:-}
bridge="$build_dir/bin/quorvel-bridge"
[[ -x "$bridge" ]] || { echo "demo: $bridge is missing; run make build first" >&2; exit 1; }
command -v jq >/dev/null || { echo "demo: jq is missing; run make deps" >&2; exit 1; }

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export APPDATA="$home/roaming" LOCALAPPDATA="$home/local"
mkdir -p "$APPDATA" "$LOCALAPPDATA"

# Requests without their notes, one compact line each, blank lines dropped.
jq -c 'del(.note)' "$session" >"$home/requests.jsonl"

# One process answers everything; end of input waits for the calls still in flight.
bridge_args=(--desktop fake)
[[ -n "$scene" ]] && bridge_args+=(--scene "$scene")
if ! timeout 60 "$bridge" "${bridge_args[@]}" <"$home/requests.jsonl" >"$home/answers.jsonl"; then
  echo "demo: quorvel-bridge did not finish the session" >&2
  exit 1
fi

if [[ -n "$scene" ]]; then
  echo "quorvel demo: inserting note text into a practice program on the in-memory desktop ($scene)."
else
  echo "quorvel demo: the native side answering the page's commands on the in-memory desktop."
  echo "(The panel window arrives with a later release.)"
fi
echo

# Answers of asynchronous commands may arrive out of order: pair them by id.
unanswered=0
while IFS= read -r line; do
  note=$(jq -r '.note // empty' <<<"$line")
  id=$(jq -c '.id' <<<"$line")
  [[ -n "$note" ]] && echo "# $note"
  jq -r '"→ \(.cmd) \(.args // {} | tojson)"' <<<"$line"
  answer=$(jq -c --argjson id "$id" 'select(has("event") | not) | select(.id == $id)' \
    "$home/answers.jsonl" | head -n 1)
  if [[ -z "$answer" ]]; then
    echo "← (no answer)"
    unanswered=$((unanswered + 1))
  else
    jq -r 'if has("ok") then "← ok  \(.ok | tojson)" else "← err \(.err | tojson)" end' <<<"$answer"
  fi
  echo
done < <(jq -c '.' "$session")

events=$(jq -c 'select(has("event"))' "$home/answers.jsonl")
if [[ -n "$events" ]]; then
  echo "Events pushed to the page during the session:"
  jq -r '"  \(.event) \(.payload | tojson)"' <<<"$events"
fi

if ((unanswered)); then
  echo "demo: $unanswered request(s) got no answer" >&2
  exit 1
fi
