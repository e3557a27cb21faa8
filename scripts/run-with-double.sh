#!/usr/bin/env bash
# Starts the application. With no backend address configured, it first starts the
# loopback double of the outside services and points the application at it, so that a
# new user can sign up and sign in on a fresh machine (the one-time codes appear in
# this terminal).
set -euo pipefail
build_dir=${1:-build}

if [ -n "${TARVELLO_BACKEND_BASE_URL:-}" ]; then
  exec "$build_dir/bin/reridar"
fi

info=$(mktemp)
"$build_dir/bin/outside_services_double" >"$info" &
double_pid=$!
trap 'kill "$double_pid" 2>/dev/null || true; rm -f "$info"' EXIT
for _ in $(seq 100); do
  [ "$(wc -l <"$info")" -ge 2 ] && break
  sleep 0.05
done
base=$(sed -n 1p "$info")
key=$(sed -n 2p "$info")
[ -n "$base" ] || { echo "run-with-double: the outside services double did not start" >&2; exit 1; }
echo "Using the loopback outside services at $base (one-time codes are printed here)."

# The double speaks plain http on 127.0.0.1; the application allows that only when told.
export TARVELLO_BACKEND_BASE_URL="$base" TARVELLO_IDENTITY_AUTH_HOST="$base" \
  TARVELLO_IDENTITY_TOKEN_HOST="$base" TARVELLO_PINCODE_BASE_URL="$base" TARVELLO_IDENTITY_API_KEY="$key" \
  TARVELLO_GEMINI_BASE_URL="$base" TARVELLO_NETWORK_ALLOW_LOOPBACK_HTTP=true
"$build_dir/bin/reridar"
