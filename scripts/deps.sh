#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests, the benchmarks and the package need
# (lbreakout2-data: PNG artwork for the compression benchmark's pictures; libzip-dev and
# libxml2-dev: zevc's SCORM packages; unzip: the browser test opens them; help2man writes the
# manual pages, lintian checks the package, desktop-file-utils and shared-mime-info check the
# desktop entry and the .zev type; clang and libclang-rt-14-dev build the fuzz targets;
# python3 runs the layer check).
set -euo pipefail
packages=(build-essential cmake pkg-config libgtest-dev libbenchmark-dev liblz4-dev libpng-dev
          zlib1g-dev console-setup-linux yabasic libsdl2-dev libx11-dev xvfb xdotool dpkg-dev
          file emscripten chromium lbreakout2-data libzip-dev libxml2-dev unzip help2man lintian
          desktop-file-utils shared-mime-info clang libclang-rt-14-dev python3)
# The browser test's node and npm: Debian's, unless a node with its own npm is there.
command -v npm >/dev/null || packages+=(nodejs npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
