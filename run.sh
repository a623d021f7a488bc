#!/usr/bin/env bash
# Builds the viewer and runs it on the given model, or on the bundled sample.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target wirepose -j"$(nproc)" >/dev/null
if [ $# -eq 0 ]; then
  set -- samples/torus.mdl
fi
exec build/wirepose "$@"
