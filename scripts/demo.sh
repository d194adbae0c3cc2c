#!/usr/bin/env bash
# Plays the demo lesson that the build made in BUILD_DIR/demo (default build/): in a window
# where a display is reachable; without one, headless through demo/solution.replay, saying
# where the screenshots went.
#   scripts/demo.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
if [ ! -f "$build/demo/tmp.zev" ]; then
  echo "demo.sh: $build/demo/tmp.zev is missing: build first (cmake --build $build)" >&2
  exit 1
fi
cd "$build/demo"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec ../zevp
fi
shot="$build/demo/end.png"
../zevp --video=none --replay="$root/demo/solution.replay" --screenshot="$shot"
echo "demo.sh: no display here, so the demo played headless with demo/solution.replay."
echo "demo.sh: the last screen is in $shot, the replay's shots (01-intro.png ...) beside it."
