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
  g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine  # builds the core for Windows, tests it in Wine
  clang-14 libclang-rt-14-dev        # libFuzzer and its sanitizer runtimes for the fuzz targets
)

# 32-bit Wine, for the tests of the 32-bit Windows build. It needs dpkg's i386 architecture,
# a change to the machine that scripts/test makes only when asked to: in CI (CI=true) or with
# QMW260_WINE32=1.
readonly QMW260_WINE32_PACKAGE=wine32:i386

# Prints those of the given packages that are not installed, one per line.
missing_packages() {
  local pkg status
  for pkg in "$@"; do
    status="$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)"
    if [[ "$status" != "install ok installed" ]]; then
      printf '%s\n' "$pkg"
    fi
  done
}

# Runs a command as root: directly when we are root, through sudo otherwise.
as_root() {
  if [[ "$(id -u)" -eq 0 ]]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    die "installing packages needs root rights, and sudo is not available"
  fi
}

as_root_apt_get() {
  as_root env DEBIAN_FRONTEND=noninteractive apt-get "$@"
}

have_apt() {
  command -v dpkg-query >/dev/null 2>&1 && command -v apt-get >/dev/null 2>&1
}

# Installs whatever of the given packages is missing; the package index is refreshed once,
# and only when something has to be installed.
install_missing() {
  local missing=()
  mapfile -t missing < <(missing_packages "$@")
  if [[ ${#missing[@]} -eq 0 ]]; then
    return 0
  fi
  say "installing missing packages: ${missing[*]}"
  as_root_apt_get update -q
  as_root_apt_get install -y -q --no-install-recommends "${missing[@]}" </dev/null
}

ensure_packages() {
  if ! have_apt; then
    warn "no apt-get here; make sure these (Debian names) are installed: ${QMW260_PACKAGES[*]}"
    return 0
  fi
  install_missing "${QMW260_PACKAGES[@]}"
}

wine32_wanted() {
  [[ "${QMW260_WINE32:-}" == 1 || "${CI:-}" == true ]]
}

# Installs 32-bit Wine when it is wanted, adding the i386 architecture first.
ensure_wine32() {
  wine32_wanted || return 0
  if ! have_apt; then
    warn "no apt-get here; for the 32-bit Windows tests install Wine for 32-bit programs"
    return 0
  fi
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    say "adding the i386 architecture to dpkg, for 32-bit Wine"
    as_root dpkg --add-architecture i386
  fi
  install_missing "$QMW260_WINE32_PACKAGE"
}
