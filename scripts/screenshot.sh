#!/usr/bin/env bash
# Grabs the viewer's real window: the bundled sample as the viewer shows it, turned a little, in a
# window on an Xvfb server of its own, grabbed with ImageMagick (by default into
# build/screenshot.png; the README's pictures are made by wirepose-render).
#   scripts/screenshot.sh [model.mdl [out.png [keys...]]]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" xvfb xdotool imagemagick
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target wirepose -j"$(nproc)" >/dev/null

model=${1:-samples/torus.mdl}
out=${2:-build/screenshot.png}
shift $(($# < 2 ? $# : 2))
keys=("$@")
[ ${#keys[@]} -gt 0 ] || keys=(2 2 2 2 2 2 2 2 7 7 7 7 5)
mkdir -p "$(dirname "$out")"

work=$(mktemp -d)
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset >/dev/null 2>&1 &
server=$!
viewer=
trap 'kill $viewer $server 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

mkfifo "$work/input"
build/wirepose "$model" <"$work/input" >/dev/null &
viewer=$!
exec 4>"$work/input"
echo >&4
window=
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --pid "$viewer" 2>/dev/null | head -n1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "the viewer opened no window" >&2; exit 1; }
xdotool windowfocus --sync "$window"
sleep 0.3
# Each key turns the picture further while the next one comes; the freeze at the end holds it.
xdotool key --delay 60 "${keys[@]}"
sleep 0.5
import -window "$window" "$out"
xdotool key Escape
wait "$viewer"
echo "wrote $out"
