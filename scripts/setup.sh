#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need (as root; sudo otherwise).
set -euo pipefail
packages=(
  cmake g++ make ninja-build pkg-config git
  qt6-base-dev libgl-dev
  qt6-translations-l10n
  libsqlite3-dev sqlite3
  libmariadb-dev mariadb-server mariadb-client
  gsoap libgsoap-dev
  libcurl4-openssl-dev
  libespeak-ng-dev espeak-ng-data
  libmodbus-dev
  libssl-dev
  fonts-wqy-microhei
  googletest libgtest-dev libgmock-dev
  python3 python3-xlrd
  clang-14 libclang-rt-14-dev
  libbenchmark-dev
  php8.2-cli php8.2-soap  # a real SoapServer as the platform's web service in the tests
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
