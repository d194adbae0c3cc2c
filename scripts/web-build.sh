#!/usr/bin/env bash
# Builds the browser player into build-web/site/: the page, zevp.js and zevp.wasm, font.lib
# and star.lib, and the demo lesson as demo.zev. Serve the folder with any static server.
# Debian's emscripten, no ports, nothing downloaded; the side files, the compiler and the
# demo come from the native build in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh

jobs=6  # the machine is shared
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$jobs" --target side_files zevc

# emscripten's JavaScript optimiser needs Debian's node modules whichever node runs it.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
# Debian's cache is prebuilt and frozen; where it cannot be locked, a private tree of links
# to it in the build folder serves instead.
system_cache=/usr/share/emscripten/cache
if [ ! -w "$system_cache" ] && [ -z "${EM_CACHE:-}" ]; then
  export EM_CACHE="$PWD/build-web/em-cache"
  if [ ! -d "$EM_CACHE" ]; then
    mkdir -p build-web
    cp -as "$system_cache" "$EM_CACHE"
    rm -f "$EM_CACHE/cache.lock"  # a lock of our own, not a link to the system's
  fi
fi
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web -j "$jobs"

site=build-web/site
cp build/font.lib build/star.lib "$site/"
if [ -f build/demo/tmp.zev ]; then
  cp build/demo/tmp.zev "$site/demo.zev"
else
  build/zevc -o "$site/demo.zev" examples/hello/hello.bas examples/hello/words.bas
fi
echo "built $site"
