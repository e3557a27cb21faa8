#!/usr/bin/env bash
# Starts the application. With no backend address or no Google client configured, it
# first starts the loopback double of the outside services and points what is missing at
# it, so that a new user can sign up, sign in and connect Google Drive on a fresh machine
# (the one-time codes appear in this terminal).
set -euo pipefail
build_dir=${1:-build}

if [ -n "${TARVELLO_BACKEND_BASE_URL:-}" ] && [ -n "${TARVELLO_GOOGLE_OAUTH_CLIENT_ID:-}" ]; then
  exec "$build_dir/bin/reridar"
fi

info=$(mktemp)
"$build_dir/bin/outside_services_double" >"$info" &
double_pid=$!
trap 'kill "$double_pid" 2>/dev/null || true; rm -f "$info"' EXIT
for _ in $(seq 100); do
  [ "$(wc -l <"$info")" -ge 6 ] && break
  sleep 0.05
done
base=$(sed -n 1p "$info")
key=$(sed -n 2p "$info")
[ -n "$base" ] || { echo "run-with-double: the outside services double did not start" >&2; exit 1; }
echo "Using the loopback outside services at $base (one-time codes are printed here)."

if [ -z "${TARVELLO_BACKEND_BASE_URL:-}" ]; then
  export TARVELLO_BACKEND_BASE_URL="$base" TARVELLO_IDENTITY_AUTH_HOST="$base" \
    TARVELLO_IDENTITY_TOKEN_HOST="$base" TARVELLO_PINCODE_BASE_URL="$base" TARVELLO_IDENTITY_API_KEY="$key" \
    TARVELLO_GEMINI_BASE_URL="$base"
fi
if [ -z "${TARVELLO_GOOGLE_OAUTH_CLIENT_ID:-}" ]; then
  export TARVELLO_GOOGLE_OAUTH_CLIENT_ID="$(sed -n 3p "$info")" \
    TARVELLO_GOOGLE_OAUTH_CLIENT_SECRET="$(sed -n 4p "$info")" \
    TARVELLO_GOOGLE_OAUTH_AUTH_URL="$(sed -n 5p "$info")" TARVELLO_GOOGLE_OAUTH_TOKEN_URL="$(sed -n 6p "$info")" \
    TARVELLO_GOOGLE_DRIVE_BASE_URL="$base" TARVELLO_GOOGLE_CLOUD_PROJECT_ID=tarvello-double-project
fi
# The double speaks plain http on 127.0.0.1; the application allows that only when told.
export TARVELLO_NETWORK_ALLOW_LOOPBACK_HTTP=true
"$build_dir/bin/reridar"
