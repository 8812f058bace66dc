# shellcheck shell=bash
# The end-to-end part of the Windows stage: the cross builds register the end-to-end tests of
# QMW260.exe, run under Wine on private Xvfb servers (tests/e2e/), and these compare the drawing
# area with the pictures of e2e_expected_surface, a program of the native build. This builds it
# there (build_expected_surface, build.sh).
# Sourced, not run; needs common.sh and build.sh.

# How the cross build of an architecture is configured for its end-to-end tests: the native
# program that makes the expected pictures, and a Wine prefix of the architecture's own. The
# tests of one build take turns in their prefix (some set its DPI); with a prefix each, the two
# architectures' tests run at the same time, which halves the stage's waiting for windows and
# animations, at the price of a second prefix of more than a gigabyte.
windows_e2e_cache_args() {
  local arch="$1"
  printf '%s\n' -DQMW260_E2E_EXPECTED_SURFACE="$(expected_surface_program)" \
    -DQMW260_E2E_WINEPREFIX="$(windows_e2e_wineprefix "$arch")"
}

# The 64-bit one is also the prefix in which scripts/bench runs the Windows probes.
windows_e2e_wineprefix() {
  local arch="${1:-x86_64}" suffix=""
  [[ "$arch" == x86_64 ]] || suffix="-$arch"
  printf '%s-windows/wine-e2e%s\n' "$(qmw260_build_dir)" "$suffix"
}

# Builds e2e_expected_surface, which the cross builds' end-to-end tests compare with.
windows_e2e_prepare() {
  build_expected_surface "$(qmw260_build_dir)-windows/expected-surface.log"
}
