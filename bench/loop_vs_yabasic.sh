#!/usr/bin/env bash
# The interpreter's speed beside Debian's yabasic on the same loop, in one run:
#   x = 0: for i = 1 to 3000000: x = x + i * 2: next
# Each program runs five times in turn; the best time of each is compared.
#   bench/loop_vs_yabasic.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
command -v yabasic >/dev/null || { echo "yabasic is not installed (apt-get install yabasic)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
loop='x = 0: for i = 1 to 3000000: x = x + i * 2: next'
printf '%s\nprint x\n' "$loop" > "$work/loop.bas"
printf '%s\nprint x\n' "$loop" > "$work/loop.yab"
"$build/zevc" -o "$work/loop.zev" "$work/loop.bas"
cp "$build/font.lib" "$build/star.lib" "$work/" 2>/dev/null || true

best() {  # best wall time in seconds of the command, over five runs
  local t best=999
  for _ in 1 2 3 4 5; do
    /usr/bin/time -f %e -o "$work/time" "$@" >/dev/null 2>&1
    t=$(tail -n 1 "$work/time")
    best=$(echo "$t $best" | awk '{ print ($1 < $2) ? $1 : $2 }')
  done
  echo "$best"
}

cd "$work"
zevp_time=$(best "$OLDPWD/$build/zevp" --video=none loop.zev)
yabasic_time=$(best yabasic loop.yab)
ratio=$(echo "$zevp_time $yabasic_time" | awk '{ printf "%.2f", $1 / $2 }')
echo "zevp ${zevp_time}s  yabasic ${yabasic_time}s  ratio ${ratio} (below 1: zevp is faster)"
