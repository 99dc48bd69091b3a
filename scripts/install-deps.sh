#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Velmora needs.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  build-essential cmake ccache pkg-config libsqlite3-dev
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6printsupport6 libgl-dev
  libzint-dev libxlsxwriter-dev libsodium-dev zlib1g-dev
  poppler-utils zbar-tools xvfb x11-apps imagemagick xdg-utils xdotool desktop-file-utils
  fonts-dejavu-core fonts-liberation2 fonts-wqy-microhei libharfbuzz-dev libfontconfig-dev
  qt6-translations-l10n unrtf pandoc python3-openpyxl qpdf libreoffice-writer-nogui
  mdbtools-dev sqlite3 lintian file
  postgresql-15 libqt6sql6-psql libpq-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
echo "Instalando: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
