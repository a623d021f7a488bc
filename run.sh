#!/usr/bin/env bash
# Builds the viewer and its companion programs and shows the given model, or the bundled sample,
# through wirepose-open: a model in the later layout (Version 6) that wirepose-convert accepts is
# shown through a converted copy, which is deleted when the viewer ends; any other file goes to
# the viewer as it is. WIREPOSE_BIN names a folder of built programs to use instead of building.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
bin=${WIREPOSE_BIN:-$root/build}
if [ -z "${WIREPOSE_BIN:-}" ]; then
  source "$root/scripts/packages.sh"
  ensure_packages "${BUILD_PACKAGES[@]}"
  cmake -S "$root" -B "$bin" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$bin" --target wirepose wirepose-convert wirepose-open wirepose-render \
    -j"$(nproc)" >/dev/null
fi
exec "$bin/wirepose-open" -- "${1-$root/samples/torus.mdl}"
