#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing.
set -euo pipefail

ORV_PACKAGES=(
  cmake ninja-build g++ ccache pkg-config lld
  libboost1.81-dev libboost-filesystem1.81-dev libboost-regex1.81-dev
  libboost-thread1.81-dev libboost-date-time1.81-dev libboost-system1.81-dev
  libboost-program-options1.81-dev
  libsqlite3-dev libexpat1-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-nmea2 xtide-data tzdata
  libgeographiclib-dev geographiclib-tools python3-mpmath proj-data proj-bin libproj-dev
  libgeos-dev libpolyclipping-dev gdal-bin libqhull-dev libgmp-dev
  iproute2 locales
)

orv_install_deps() {
  local missing=()
  for p in "${ORV_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}
