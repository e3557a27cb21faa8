#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running Tarvello need.
# Idempotent: once everything is installed it asks apt nothing (so it works offline and
# without root). Every name below must be a real package that dpkg reports as installed
# once it is in; a virtual one (which some other package only provides) never is, so it
# is refused before anything is installed. Works as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache mold pkg-config clang
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-charts-dev
  qt6-pdf-dev qt6-networkauth-dev qt6-tools-dev qt6-l10n-tools qt6-image-formats-plugins
  libqt6opengl6-dev libxkbcommon-dev libgl-dev libglx-dev libvulkan-dev
  qtkeychain-qt6-dev
  libsqlite3-dev sqlite3 libssl-dev libcups2-dev
  nlohmann-json3-dev libzip-dev libexpat1-dev libqrencode-dev libzint-dev libcpp-httplib-dev zlib1g-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev libzxing-dev python3-xlrd python3-openpyxl python3-dbfread
  python3-docx
  fonts-noto-core fonts-inter fonts-dejavu-core fonts-noto-color-emoji
  libhpdf-dev poppler-utils fonts-urw-base35
  xvfb xauth
)

# Of the names given, those not installed (one dpkg-query for all of them).
not_installed() {
  local -A installed=()
  local name status
  while read -r name status; do
    [ "$status" = "install ok installed" ] && installed[$name]=1
  done < <(dpkg-query -W -f='${Package} ${Status}\n' "$@" 2>/dev/null || true)
  for name in "$@"; do
    [ -n "${installed[$name]:-}" ] || echo "$name"
  done
}

mapfile -t missing < <(not_installed "${packages[@]}")

[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq

# A name apt has no package of its own for (unknown, or only provided by others) would be
# "missing" on every run: refuse it now, before installing anything.
declare -A known=()
while read -r field name _; do
  [ "$field" = "Package:" ] && known[$name]=1
done < <(apt-cache show --no-all-versions "${missing[@]}" 2>/dev/null || true)
unknown=()
for p in "${missing[@]}"; do
  [ -n "${known[$p]:-}" ] || unknown+=("$p")
done
if [ ${#unknown[@]} -gt 0 ]; then
  echo "install-deps: not a real package name (unknown or virtual): ${unknown[*]}" >&2
  exit 1
fi

$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

mapfile -t still < <(not_installed "${missing[@]}")
if [ ${#still[@]} -gt 0 ]; then
  echo "install-deps: still not installed after apt-get: ${still[*]}" >&2
  exit 1
fi
