#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running Tarvello need.
# Idempotent: asks apt only for what is missing. Works as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config clang
  qt6-base-dev qt6-base-dev-tools libqt6svg6-dev qt6-svg-dev qt6-charts-dev
  qt6-pdf-dev qt6-networkauth-dev qt6-tools-dev qt6-l10n-tools
  libqt6opengl6-dev libxkbcommon-dev libgl-dev libglx-dev libvulkan-dev
  qtkeychain-qt6-dev
  libsqlite3-dev sqlite3
  nlohmann-json3-dev libzip-dev libqrencode-dev libzint-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev python3-xlrd python3-openpyxl
  fonts-noto-core fonts-inter
  libhpdf-dev poppler-utils fonts-urw-base35
  xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "install-deps: installing ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
