#!/usr/bin/env bash
# Builds the viewer and its converter and runs the viewer on the given model, or on the bundled
# sample. A model in the later layout (Version 6) that wirepose-convert accepts is shown through
# a converted copy, which is deleted when the viewer ends; any other file goes to the viewer as
# it is. WIREPOSE_BIN names a folder of built programs to use instead of building.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
bin=${WIREPOSE_BIN:-$root/build}
if [ -z "${WIREPOSE_BIN:-}" ]; then
  source "$root/scripts/packages.sh"
  ensure_packages "${BUILD_PACKAGES[@]}"
  cmake -S "$root" -B "$bin" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$bin" --target wirepose wirepose-convert -j"$(nproc)" >/dev/null
fi
if [ $# -eq 0 ]; then
  set -- "$root/samples/torus.mdl"
fi

model=$1
version=$(od --endian=little -An -t d4 -j 4 -N 4 -- "$model" 2>/dev/null | tr -d ' ' || true)
if [ -f "$model" ] && [ "$version" = 6 ]; then
  copies=$(mktemp -d)
  trap 'rm -rf -- "$copies"' EXIT
  trap 'exit 129' HUP
  trap 'exit 143' TERM
  copy=$copies/$(basename -- "$model")
  if "$bin/wirepose-convert" -- "$model" "$copy"; then
    echo "run.sh: $model is in the later MDL layout; showing a converted copy" >&2
    shift
    set -- "$copy" "$@"
  fi
fi
status=0
"$bin/wirepose" "$@" || status=$?
exit "$status"
