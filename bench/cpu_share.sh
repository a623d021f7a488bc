#!/usr/bin/env bash
# The viewer's share of one core in a 1280 x 700 window on an X server of its own (Xvfb, 60 Hz
# pacing), first with the picture standing still, then turning. CPU time is read from /proc over
# SECONDS each.
#   bench/cpu_share.sh [VIEWER [MODEL [SECONDS]]]   defaults: build/wirepose samples/torus.mdl 5
set -euo pipefail
cd "$(dirname "$0")/.."
viewer=${1:-build/wirepose}
model=${2:-samples/torus.mdl}
seconds=${3:-5}

exec 3< <(Xvfb -displayfd 1 -screen 0 1600x1000x24 -nolisten tcp -noreset 2>/dev/null)
server=$!
read -r number <&3
export DISPLAY=:$number
"$viewer" "$model" </dev/null >/dev/null &
pid=$!
trap 'kill "$pid" "$server" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no window" >&2; exit 1; }
xdotool windowfocus --sync "$window"
sleep 1

ticks=$(getconf CLK_TCK)
busy() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
share() {
  local before after
  before=$(busy)
  sleep "$seconds"
  after=$(busy)
  awk -v d=$((after - before)) -v t="$ticks" -v s="$seconds" 'BEGIN { printf "%.2f%%", 100 * d / t / s }'
}
echo "still:    $(share) of a core"
xdotool key 7 7 2 2 6
sleep 1
echo "spinning: $(share) of a core"
xdotool key Escape
wait "$pid"
