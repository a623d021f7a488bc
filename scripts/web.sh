#!/usr/bin/env bash
# Builds the viewer's web page into OUT: index.html, page.js and page.css beside the program
# (wirepose-web.js, wirepose-web.wasm), app.js and the service worker sw.js, which keep the site
# for use with no network, and the manifest with its icons, which make it installable: static
# files only, in one folder, which any static host serves as they are (`python3 -m http.server`
# in OUT, say). Debian's emscripten builds it; nothing is downloaded.
#   scripts/web.sh OUT
# With --stamp, only writes OUT/sw.js again for the site's files OUT holds: the build's name, a
# hash of them all, and their list, which the worker keeps.
#   scripts/web.sh --stamp OUT
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# sw.js from src/web/sw.js, with the build's name (the first 16 hex digits of a sha256 over every
# other file of the site in OUT, by name and content, and over the worker itself) and those
# files' names. The site's files are its pages, styles, scripts, program, manifest and pictures:
# models or lists of them put beside the site are served from the network, never kept.
stamp() {
  local out=$1 build list names=()
  mapfile -t names < <(cd "$out" && find . -maxdepth 1 -type f ! -name sw.js \( -name '*.html' \
    -o -name '*.css' -o -name '*.js' -o -name '*.wasm' -o -name '*.webmanifest' -o -name '*.png' \
    \) -printf '%f\n' | LC_ALL=C sort)
  if [ ${#names[@]} -eq 0 ] ||
     printf '%s\n' "${names[@]}" | grep -qv '^[A-Za-z0-9][A-Za-z0-9._-]*$'; then
    echo "scripts/web.sh: $out must hold the site's files, each named by letters, digits, . _ -" >&2
    exit 1
  fi
  build=$({ (cd "$out" && sha256sum -- "${names[@]}"); sha256sum <"$root/src/web/sw.js"; } |
          sha256sum | cut -c1-16)
  list=$(printf '"%s", ' "${names[@]}")
  list=${list%, }
  sed -e "s/\"@build@\"/\"$build\"/" -e "s/\"@files@\"/$list/" "$root/src/web/sw.js" >"$out/sw.js"
  if ! grep -q "\"$build\"" "$out/sw.js" || grep -q '"@files@"' "$out/sw.js"; then
    echo "scripts/web.sh: src/web/sw.js lacks the places for the build's name and files" >&2
    exit 1
  fi
}

if [ $# -eq 2 ] && [ "$1" = --stamp ] && [ -d "$2" ]; then
  stamp "$2"
  exit 0
fi
if [ $# -ne 1 ] || [ -z "$1" ] || [ "$1" = --stamp ]; then
  echo "usage: scripts/web.sh OUT | scripts/web.sh --stamp OUT" >&2
  exit 2
fi
out=$1
source "$root/scripts/packages.sh"
ensure_packages "${WEB_PACKAGES[@]}"
export NODE_PATH=/usr/share/nodejs  # emscripten's JavaScript tools find their modules there
build=${WIREPOSE_WEB_BUILD:-$root/build-web}
emcmake cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target wirepose-web -j"$(nproc)" >/dev/null
mkdir -p "$out"
cp "$build/wirepose-web.js" "$build/wirepose-web.wasm" "$root/src/web/index.html" \
   "$root/src/web/page.css" "$root/src/web/manifest.webmanifest" "$out/"
# The page's scripts compressed by terser (their comments and long names are half their size):
# what the browser fetches first stays small.
for script in page.js gallery.js app.js; do
  terser "$root/src/web/$script" --compress --mangle --output "$out/$script"
done

# The icons, from the desktop's: 192 and 512 pixels on a clear ground, and a maskable 512 whose
# drawing keeps well inside the central circle that any mask leaves (80% across), on the icon's
# black to the edges. Grey with alpha, and no dates in the files, so that the same drawing
# makes the same bytes and so the same build.
png=(-define "png:exclude-chunks=date,time" -define png:compression-level=9)
for size in 192 512; do
  rsvg-convert -w "$size" -h "$size" "$root/data/wirepose.svg" |
    convert png:- -strip -type GrayscaleAlpha "${png[@]}" "$out/icon-$size.png"
done
rsvg-convert -w 448 -h 448 "$root/data/wirepose.svg" |
  convert -size 512x512 xc:'#000000' png:- -gravity center -composite -strip -type Grayscale \
    "${png[@]}" "$out/icon-maskable-512.png"

# Last, over every site file OUT holds: those above, and any other put there before.
stamp "$out"
