#!/usr/bin/env bash
# What a frame costs the whole machine: the CPU time of the viewer and of its X server (Xvfb, a
# server of its own, 60 Hz pacing) over the same seconds, in a 1280 x 700 window, first with the
# picture standing still, then turning. Times are per frame, frames counted as the refresh rate
# times the seconds (turning, the viewer draws one frame per refresh; standing still it rests and
# draws none, so a frame there is a refresh), and held against reference loops measured in the
# same run by the benchmark beside the viewer: the page memset (still) and the window-surface
# memcpy (turning). It also prints what one sleep through a refresh and its wake-up cost a thread
# here, the least a paced frame can cost. Ends with status 1 when a ratio misses its target.
#   bench/cpu_share.sh [VIEWER [MODEL [SECONDS]]]   defaults: build/wirepose samples/torus.mdl 5
set -euo pipefail
cd "$(dirname "$0")/.."
viewer=${1:-build/wirepose}
model=${2:-samples/torus.mdl}
seconds=${3:-5}
bench=$(dirname "$viewer")/wirepose_bench
rate=60             # Hz: Xvfb tells no refresh rate, so the viewer paces to its default
still_target=6      # at most this many page memsets a frame, standing still
turning_target=1.0  # at most this many window-surface memcpys a frame, turning

# The reference loops: nanoseconds an iteration, the median of three.
references=$("$bench" --benchmark_filter='^BM_(MemsetPage|CopySurface|SleepAndWake.*)$' \
  --benchmark_repetitions=3 --benchmark_report_aggregates_only=true --benchmark_format=csv \
  2>/dev/null)
# The median's CPU time, in nanoseconds.
reference() { awk -F, -v n="\"$1_median\"" '$1 == n { print $4 }' <<<"$references"; }
memset_ns=$(reference BM_MemsetPage)
memcpy_ns=$(reference BM_CopySurface)
wake_ns=$(reference BM_SleepAndWake/iterations:30)
[ -n "$memset_ns" ] && [ -n "$memcpy_ns" ] && [ -n "$wake_ns" ] ||
  { echo "cpu_share.sh: no reference figures from $bench" >&2; exit 1; }

exec 3< <(exec Xvfb -displayfd 1 -screen 0 1600x1000x24 -nolisten tcp -noreset 2>/dev/null)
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
[ -n "$window" ] || { echo "cpu_share.sh: no window" >&2; exit 1; }
xdotool windowfocus --sync "$window"
sleep 1

# Nanoseconds on a processor so far, all threads of a process together.
busy() { cat /proc/"$1"/task/*/schedstat | awk '{ sum += $1 } END { print sum }'; }
missed=0
# Measures one state: the viewer's and the server's time a frame, their sum, and the sum as a
# ratio to the reference.
measure() {
  local what=$1 reference_ns=$2 reference_name=$3 target=$4
  local viewer_before server_before viewer_after server_after
  viewer_before=$(busy "$pid")
  server_before=$(busy "$server")
  sleep "$seconds"
  viewer_after=$(busy "$pid")
  server_after=$(busy "$server")
  awk -v what="$what" -v v=$((viewer_after - viewer_before)) -v x=$((server_after - server_before)) \
    -v frames=$((rate * seconds)) -v s="$seconds" -v ref="$reference_ns" -v name="$reference_name" \
    -v target="$target" 'BEGIN {
      vf = v / frames / 1000; xf = x / frames / 1000; ratio = (v + x) / frames / ref
      printf "%-8s viewer %7.1f us + X server %7.1f us = %7.1f us a frame = %5.2fx the %s (target at most %s)%s\n",
        what, vf, xf, vf + xf, ratio, name, target, ratio <= target ? "" : "  MISSED"
      printf "         (viewer %.2f%% and X server %.2f%% of a core)\n", 100 * v / s / 1e9, 100 * x / s / 1e9
      exit ratio <= target ? 0 : 1
    }' || missed=1
}
echo "processor: $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)"
awk -v m="$memset_ns" -v c="$memcpy_ns" -v w="$wake_ns" 'BEGIN {
    printf "references: page memset %.2f us, window-surface memcpy %.1f us\n", m / 1000, c / 1000
    printf "a sleep through one refresh and its wake-up: %.1f us of a thread (%.1fx the memset, %.2fx the memcpy)\n",
      w / 1000, w / m, w / c
  }'
measure still "$memset_ns" "page memset" "$still_target"
xdotool key 7 7 2 2 6
sleep 1
measure turning "$memcpy_ns" "surface memcpy" "$turning_target"
xdotool key Escape
wait "$pid"
exit "$missed"
