# shellcheck shell=bash
# The Debian packages needed to build, run, benchmark and test QMW260, and their installation.
# Sourced, not run; needs common.sh.

# The one list, in groups; each script installs the groups it needs:
#   run       building QMW260 and starting it on a display (scripts/run)
#   headless  starting it without a display: a private X server, finding, photographing and
#             closing its window (scripts/run when there is no display, scripts/screenshot)
#   bench     the benchmarks, the Windows build's under Wine (scripts/bench, with run, headless)
#   package   the release packages (scripts/package, with run)
#   web       building QMW260 for the browser and serving its page (scripts/web)
#   browser   a headless browser to test and measure the page in (scripts/bench, with web)
#   test      the rest of what the whole test suite calls (scripts/test installs every group)
# Each line names the groups that need its packages (comma-separated), then the packages.
# A here-document, so that a comment may hold any character.
QMW260_PACKAGE_LIST="$(cat <<'LIST'
run             cmake ninja-build g++ pkg-config      # build tools
run             qt6-base-dev libgl-dev                # Qt 6 Widgets; its CMake files look for OpenGL
run             fonts-dejavu-core                     # a font for Qt on bare systems
run             x11-utils                             # xdpyinfo: whether the display answers
headless        xvfb xdotool                          # a display without a screen, and driving it
headless        imagemagick                           # pictures of the window
headless,bench  python3                               # the window close request; the benchmark table
bench           libbenchmark-dev                      # Google Benchmark
test            googletest libgtest-dev               # unit tests
test            xclip                                 # reads the clipboard in tests
test            openbox                               # a small window manager, for frames and title bars
test            wmctrl                                # maximizes a window under it
test            qt6-gtk-platformtheme                 # a desktop font from GTK settings, as GNOME gives it
test            python3-pyatspi at-spi2-core          # what a screen reader finds (AT-SPI)
test            dbus-daemon dbus-bin                  # a session bus of the test's own, for it
test            weston qt6-wayland                    # a headless Wayland compositor and the Qt plugin for it
test            desktop-file-utils appstream          # checks the installed desktop entry and metainfo
test            librsvg2-bin                          # renders the icon PNGs (packaging/make-icons)
bench,package,test  g++-mingw-w64-x86-64 g++-mingw-w64-i686  # builds the program for Windows
package,test    g++-aarch64-linux-gnu g++-arm-linux-gnueabihf  # builds the program for ARM Linux
bench,test      wine                                  # runs the Windows program
package         dpkg-dev file                         # the Debian package's Depends (dpkg-shlibdeps)
package         fakeroot nsis                         # zips with files owned by root; the Windows installer
test            lintian unzip                         # checks the Debian package and the zips
test            man-db groff-base                     # renders the manual page, with its warnings
bench,test      fonts-wine                            # Wine's fonts, for the Windows build's window and its picture
test            clang-14 libclang-rt-14-dev           # libFuzzer and its sanitizer runtimes for the fuzz targets
web             emscripten cmake ninja-build python3   # the browser build (emcmake), and the page's static server
browser         chromium                              # Chromium, driven through its DevTools protocol
browser         python3-websocket python3-pil         # the browsers' protocols from Python; pictures
test            firefox-esr                           # Firefox, driven through the WebDriver BiDi it serves
test            webkit2gtk-driver                     # WebKitWebDriver and MiniBrowser, on Xvfb (headless)
LIST
)"
readonly QMW260_PACKAGE_LIST
readonly QMW260_PACKAGE_GROUPS=(run headless bench package web browser test)

# 32-bit Wine, for the tests of the 32-bit Windows build. It needs dpkg's i386 architecture,
# a change to the machine that scripts/test makes only when asked to: in CI (CI=true) or with
# QMW260_WINE32=1.
readonly QMW260_WINE32_PACKAGE=wine32:i386

# ARM Linux, 64-bit (arm64) and 32-bit (armhf). Building the program against the architectures'
# own Qt needs dpkg's arm64 and armhf architectures, and running the ARM programs here needs qemu
# registered with the kernel's binfmt_misc: changes to the machine that scripts/test and
# scripts/package make unless told not to, with QMW260_ARM=0.
readonly QMW260_ARM_ARCHITECTURES=(arm64 armhf)
# Of each ARM architecture (with ":arm64" or ":armhf"): what the native build takes of the
# machine's own: Qt 6 Widgets, OpenGL's headers, and Qt's Wayland plugin for the test on Wayland.
readonly QMW260_ARM_LIBRARIES=(qt6-base-dev libgl-dev qt6-wayland)
# The ARM programs run as if native (qemu and its binfmt_misc entries), and a Debian root of
# each architecture is made to install the packages in (debootstrap).
readonly QMW260_ARM_EMULATION_PACKAGES=(qemu-user-static binfmt-support debootstrap)

# Prints the packages of the given groups, one per line.
packages_of_groups() {
  local wanted=" $* " groups packages group
  for group in "$@"; do
    [[ " ${QMW260_PACKAGE_GROUPS[*]} " == *" $group "* ]] || die "no package group '$group'"
  done
  while read -r groups packages; do
    packages="${packages%%#*}"
    for group in ${groups//,/ }; do
      if [[ "$wanted" == *" $group "* ]]; then
        # shellcheck disable=SC2086  # one package per word
        printf '%s\n' $packages
        break
      fi
    done
  done <<<"$QMW260_PACKAGE_LIST"
}

# Prints those of the given packages that are not installed, one per line. A name without an
# architecture ("wine32:i386" has one) means the machine's own, or a package for all; dpkg lists
# every architecture's copy where foreign ones are installed too.
missing_packages() {
  local pkg arch native
  native="$(dpkg --print-architecture)"
  for pkg in "$@"; do
    arch="$native"
    [[ "$pkg" == *:* ]] && arch="${pkg##*:}"
    if ! dpkg-query -W -f='${Architecture} ${Status}\n' "$pkg" 2>/dev/null |
      grep -qE "^($arch|all) install ok installed\$"; then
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

# Two scripts started side by side (a test run and a benchmark, say) take turns at apt-get
# rather than one failing on the other's lock; dpkg's own lock is waited for too, for any other
# program that holds it.
as_root_apt_get() {
  as_root flock /var/lock/qmw260-apt-get env DEBIAN_FRONTEND=noninteractive \
    apt-get -o DPkg::Lock::Timeout=600 "$@"
}

have_apt() {
  command -v dpkg-query >/dev/null 2>&1 && command -v apt-get >/dev/null 2>&1
}

QMW260_PACKAGE_INDEX_FRESH=false

# Installs whatever of the given packages is missing; the package index is refreshed once per
# run, and only when something has to be installed.
install_missing() {
  local missing=()
  mapfile -t missing < <(missing_packages "$@")
  if [[ ${#missing[@]} -eq 0 ]]; then
    return 0
  fi
  say "installing missing packages: ${missing[*]}"
  if ! "$QMW260_PACKAGE_INDEX_FRESH"; then
    as_root_apt_get update -q
    QMW260_PACKAGE_INDEX_FRESH=true
  fi
  as_root_apt_get install -y -q --no-install-recommends "${missing[@]}" </dev/null
}

# Installs whatever the given groups need and is missing.
ensure_packages() {
  local wanted=()
  mapfile -t wanted < <(packages_of_groups "$@")
  [[ ${#wanted[@]} -gt 0 ]] || die "no packages in the groups '$*'"
  if ! have_apt; then
    warn "no apt-get here; make sure these (Debian names) are installed: ${wanted[*]}"
    return 0
  fi
  install_missing "${wanted[@]}"
}

# Adds the architecture to dpkg where it has not got it, saying what for. A new architecture
# needs a fresh package index.
ensure_dpkg_architecture() {
  local arch="$1" purpose="$2"
  dpkg --print-foreign-architectures | grep -qx "$arch" && return 0
  say "adding the $arch architecture to dpkg, for $purpose"
  as_root dpkg --add-architecture "$arch"
  QMW260_PACKAGE_INDEX_FRESH=false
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
  ensure_dpkg_architecture i386 "32-bit Wine"
  install_missing "$QMW260_WINE32_PACKAGE"
}

arm_wanted() {
  [[ "${QMW260_ARM:-1}" != 0 ]]
}

# Prints the ARM libraries of every ARM architecture, one per line.
arm_library_packages() {
  local arch pkg
  for arch in "${QMW260_ARM_ARCHITECTURES[@]}"; do
    for pkg in "${QMW260_ARM_LIBRARIES[@]}"; do
      printf '%s:%s\n' "$pkg" "$arch"
    done
  done
}

arm_libraries_installed() {
  local wanted=()
  mapfile -t wanted < <(arm_library_packages)
  [[ -z "$(missing_packages "${wanted[@]}")" ]]
}

# True when the ARM builds and their runs here are set up: all of the above is installed.
arm_set_up() {
  arm_libraries_installed &&
    [[ -z "$(missing_packages "${QMW260_ARM_EMULATION_PACKAGES[@]}")" ]]
}

# Installs Qt and the rest that the ARM builds link with when they are wanted, adding the ARM
# architectures to dpkg first.
ensure_arm_libraries() {
  arm_wanted || return 0
  if ! have_apt; then
    warn "no apt-get here; for the ARM builds install Qt 6 Widgets of arm64 and armhf"
    return 0
  fi
  local arch
  for arch in "${QMW260_ARM_ARCHITECTURES[@]}"; do
    ensure_dpkg_architecture "$arch" "the ARM builds"
  done
  local wanted=()
  mapfile -t wanted < <(arm_library_packages)
  install_missing "${wanted[@]}"
}

# The same, and what runs the ARM programs here.
ensure_arm() {
  arm_wanted || return 0
  ensure_arm_libraries
  have_apt || return 0
  install_missing "${QMW260_ARM_EMULATION_PACKAGES[@]}"
}
