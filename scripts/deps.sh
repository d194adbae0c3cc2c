#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the benchmarks need
# (lbreakout2-data: PNG artwork for the compression benchmark's pictures).
set -euo pipefail
packages=(build-essential cmake pkg-config libgtest-dev libbenchmark-dev liblz4-dev libpng-dev
          zlib1g-dev console-setup-linux yabasic libsdl2-dev xvfb xdotool lbreakout2-data)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
