#!/usr/bin/env bash
# Starts the fake-hub program as tools/run does and signs the demo account in over HTTP.
set -euo pipefail
hub_program=$1
ready=$(mktemp -u)

"$hub_program" --port 0 --ready-file "$ready" >/dev/null &
hub=$!
trap 'kill "$hub" 2>/dev/null || true; wait "$hub" 2>/dev/null || true; rm -f "$ready"' EXIT

for _ in $(seq 200); do
    [[ -s "$ready" ]] && break
    sleep 0.05
done

url=$(cat "$ready")
[[ "$url" =~ ^http://127\.0\.0\.1:[0-9]+$ ]] || { echo "unexpected base URL: $url" >&2; exit 1; }

answer=$(curl -sS -X POST -H 'Content-Type: application/json' \
    -d '{"email":"demo@orvanel.example","password":"demo-password","exposeToken":true}' "$url/api/user-login")
grep -q '"token"' <<<"$answer" || { echo "no token in: $answer" >&2; exit 1; }

history=$(curl -sS -H "Authorization: Bearer $(sed -E 's/.*"token": *"([^"]+)".*/\1/' <<<"$answer")" \
    "$url/api/user-conversions?userId=demo-user-1")
grep -q '"conversions"' <<<"$history" || { echo "no history in: $history" >&2; exit 1; }

kill "$hub"
wait "$hub" || true
trap - EXIT
rm -f "$ready"
echo "fake-hub answered on $url"
