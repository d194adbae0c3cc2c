#!/usr/bin/env bash
# The interpreter's speed beside Debian's yabasic on the same loop, in one run:
#   x = 0: for i = 1 to 3000000: x = x + i * 2: next
# Both take turns; the best processor time of each is compared.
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

# Processor time (user + system) of one run of the command, in seconds.
cpu() {
  /usr/bin/time -f '%U %S' -o "$work/time" "$@" >/dev/null 2>&1
  awk '{ print $1 + $2 }' "$work/time"
}

# The two programs take turns, seven runs each, so that load on the machine falls on both;
# the best run of each is compared.
cd "$work"
zevp_best=999 yabasic_best=999
for _ in 1 2 3 4 5 6 7; do
  t=$(cpu "$OLDPWD/$build/zevp" --video=none loop.zev)
  zevp_best=$(echo "$t $zevp_best" | awk '{ print ($1 < $2) ? $1 : $2 }')
  t=$(cpu yabasic loop.yab)
  yabasic_best=$(echo "$t $yabasic_best" | awk '{ print ($1 < $2) ? $1 : $2 }')
done
ratio=$(echo "$zevp_best $yabasic_best" | awk '{ printf "%.2f", $1 / $2 }')
echo "zevp ${zevp_best}s  yabasic ${yabasic_best}s  ratio ${ratio} (processor time; below 1: zevp is faster)"
