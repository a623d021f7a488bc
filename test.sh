#!/usr/bin/env bash
# Installs what the build and the tests need, builds, and runs every test through ctest: the web
# page and the normal build with the page's browser tests, then its unit tests on the view's
# extended reals in software, then the whole suite again under the address and undefined-behaviour
# sanitizers, then bounded libFuzzer runs of the three fuzz targets (clang), two side by side.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" "${WEB_PACKAGES[@]}"
jobs=$(nproc)

# The web page (emscripten) first: the normal build's tests open it in headless Chromium.
scripts/web.sh build/site
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWIREPOSE_WEB_SITE="$PWD/build/site"
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# The extended reals in software, as a build without the x87 has them: the same unit tests.
cmake -S . -B build-soft -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWIREPOSE_SOFT_EXTENDED=ON -DWIREPOSE_BENCH=OFF
cmake --build build-soft --target unit_tests model_tests wirepose-convert model_fuzz later_fuzz \
  render_fuzz -j"$jobs"
ctest --test-dir build-soft --output-on-failure -L unit -j"$jobs"

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWIREPOSE_SANITIZE=ON -DWIREPOSE_BENCH=OFF
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

# The fuzz build instruments for coverage with clang; it builds only the fuzz targets.
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWIREPOSE_SANITIZE=ON \
  -DWIREPOSE_LIBFUZZER=ON -DWIREPOSE_BENCH=OFF -DWIREPOSE_FUZZ_SECONDS=60 \
  -DWIREPOSE_LATER_FUZZ_SECONDS=30 -DWIREPOSE_RENDER_FUZZ_SECONDS=30
cmake --build build-fuzz --target model_fuzz later_fuzz render_fuzz -j"$jobs"
ctest --test-dir build-fuzz --output-on-failure -L fuzz -j2
