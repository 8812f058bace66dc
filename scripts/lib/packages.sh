# shellcheck shell=bash
# The Debian packages needed to build, run and test QMW260, and their installation.
# Sourced, not run; needs common.sh.

# The one list. Everything the scripts and the tests call comes from here.
QMW260_PACKAGES=(
  cmake ninja-build g++ pkg-config   # build tools
  qt6-base-dev libgl-dev             # Qt 6 Widgets; its CMake files look for OpenGL
  googletest libgtest-dev            # unit tests
  libbenchmark-dev                   # benchmarks
  xvfb xdotool x11-utils             # a display without a screen, and driving it
  python3                            # sends the window close request in the window tests
  xclip                              # reads the clipboard in tests
  imagemagick                        # screenshots
  fonts-dejavu-core                  # a font for Qt on bare systems
  desktop-file-utils appstream librsvg2-bin  # checks the desktop entry and metainfo; icon PNGs
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine  # builds the program for Windows, tests it in Wine
  fonts-wine                         # Wine's fonts, for the picture of the Windows build
  clang-14 libclang-rt-14-dev        # libFuzzer and its sanitizer runtimes for the fuzz targets
)

# Prints the packages of the list that are not installed, one per line.
missing_packages() {
  local pkg status
  for pkg in "${QMW260_PACKAGES[@]}"; do
    status="$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)"
    if [[ "$status" != "install ok installed" ]]; then
      printf '%s\n' "$pkg"
    fi
  done
}

# Runs apt-get as root: directly when we are root, through sudo otherwise.
as_root_apt_get() {
  if [[ "$(id -u)" -eq 0 ]]; then
    DEBIAN_FRONTEND=noninteractive apt-get "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo DEBIAN_FRONTEND=noninteractive apt-get "$@"
  else
    die "installing packages needs root rights, and sudo is not available"
  fi
}

# Installs whatever of the list is missing; the package index is refreshed once, and only
# when something has to be installed.
ensure_packages() {
  if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
    warn "no apt-get here; make sure these (Debian names) are installed: ${QMW260_PACKAGES[*]}"
    return 0
  fi
  local missing=()
  mapfile -t missing < <(missing_packages)
  if [[ ${#missing[@]} -eq 0 ]]; then
    return 0
  fi
  say "installing missing packages: ${missing[*]}"
  as_root_apt_get update -q
  as_root_apt_get install -y -q --no-install-recommends "${missing[@]}" </dev/null
}
