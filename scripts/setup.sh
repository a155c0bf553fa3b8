#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the sample run need (skips those present).
set -euo pipefail
packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev
  pkg-config zlib1g-dev libcairo2-dev libfreetype-dev libfontconfig1-dev libpng-dev libjpeg62-turbo-dev
  libgif-dev libcups2-dev libx11-dev
  fonts-liberation python3 python3-dbfread python3-dbf libdbd-xbase-perl poppler-utils xvfb
  python3-reportlab bc time)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
