# shellcheck shell=bash
# The end-to-end part of the Windows stage: the cross builds register the end-to-end tests of
# QMW260.exe, run under Wine on private Xvfb servers (tests/e2e/), and these compare the drawing
# area with the pictures of e2e_expected_surface, a program of the native build. This builds it
# there (build_expected_surface, build.sh).
# Sourced, not run; needs common.sh and build.sh.

# How the cross builds are configured for their end-to-end tests: the native program that
# makes the expected pictures, and one Wine prefix for the tests of both architectures (each
# takes more than a gigabyte), whose tests this stage runs one architecture after the other.
windows_e2e_cache_args() {
  # shellcheck disable=SC2034  # read by stage_windows.sh
  WINDOWS_E2E_CACHE_ARGS=(
    -DQMW260_E2E_EXPECTED_SURFACE="$(expected_surface_program)"
    -DQMW260_E2E_WINEPREFIX="$(windows_e2e_wineprefix)"
  )
}

# Also the prefix in which scripts/bench runs the Windows probes.
windows_e2e_wineprefix() {
  printf '%s-windows/wine-e2e\n' "$(qmw260_build_dir)"
}

# Builds e2e_expected_surface and sets WINDOWS_E2E_CACHE_ARGS for the cross builds.
windows_e2e_prepare() {
  build_expected_surface "$(qmw260_build_dir)-windows/expected-surface.log" || return 1
  windows_e2e_cache_args
}
