#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, run and test Tessellor, when they are missing.
set -euo pipefail
packages=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
          fonts-liberation2 libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
          libgraphviz-dev desktop-file-utils pkg-config ccache xdotool
          libboost-dev qt6-charts-dev libqt6opengl6-dev libglpk-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
fi
