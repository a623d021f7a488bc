# Installs the Debian packages named in the arguments that are missing: through apt-get as
# root, else through sudo; where neither can be used, prints the line to run and stops.
ensure_packages() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local install=(apt-get install -y --no-install-recommends "${missing[@]}")
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive "${install[@]}"
  elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive "${install[@]}"
  else
    echo "Missing packages. Install them with:" >&2
    echo "  sudo apt-get update && sudo ${install[*]}" >&2
    exit 1
  fi
}

BUILD_PACKAGES=(cmake make g++ pkg-config libsdl2-dev libx11-dev libgtest-dev libbenchmark-dev
  libpng-dev libgif-dev)
# The X server and tools the window tests drive, valgrind, clang with its libFuzzer runtime,
# groff for the manual page check, the desktop's validators (desktop-file-validate,
# update-mime-database, gio), and what builds and checks the Debian package (dpkg-shlibdeps,
# file, lintian, appstreamcli).
TEST_PACKAGES=(xvfb x11-xkb-utils xdotool imagemagick valgrind clang libclang-rt-14-dev groff-base
               desktop-file-utils shared-mime-info libglib2.0-bin dpkg-dev file lintian appstream)
# What builds the web page (its scripts compressed by terser, its icons drawn by rsvg-convert,
# then packed by ImageMagick) and runs
# its tests in a browser: Chromium, and Firefox, whose driver (tests/web/firefox.py) runs under
# Debian's python3 with python3-websocket.
WEB_PACKAGES=(emscripten nodejs terser chromium firefox-esr imagemagick librsvg2-bin python3
              python3-websocket)
