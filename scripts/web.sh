#!/usr/bin/env bash
# Builds the viewer's web page into OUT: index.html, page.js and page.css beside the program
# (wirepose-web.js, wirepose-web.wasm), static files only, which any static host serves as they
# are (`python3 -m http.server` in OUT, say). Debian's emscripten builds it; nothing is downloaded.
#   scripts/web.sh OUT
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 1 ] && [ -n "$1" ] || { echo "usage: scripts/web.sh OUT" >&2; exit 2; }
out=$1
source "$root/scripts/packages.sh"
ensure_packages "${WEB_PACKAGES[@]}"
export NODE_PATH=/usr/share/nodejs  # emscripten's JavaScript tools find their modules there
build=${WIREPOSE_WEB_BUILD:-$root/build-web}
emcmake cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target wirepose-web -j"$(nproc)" >/dev/null
mkdir -p "$out"
cp "$build/wirepose-web.js" "$build/wirepose-web.wasm" "$root/src/web/index.html" \
   "$root/src/web/page.js" "$root/src/web/page.css" "$root/src/web/gallery.js" "$out/"
