# shellcheck shell=bash
# The end-to-end part of the Windows stage: the cross builds register the end-to-end tests of
# QMW260.exe, run under Wine on private Xvfb servers (tests/e2e/), and these compare the drawing
# area with the pictures of e2e_expected_surface, a program of the native build. This builds it
# there, in the main build directory, configured as the main suite configures it.
# Sourced, not run; needs common.sh and build.sh.

# The path the cross builds are configured with (-DQMW260_E2E_EXPECTED_SURFACE).
windows_e2e_expected_surface() {
  printf '%s/tests/e2e/e2e_expected_surface\n' "$(qmw260_build_dir)"
}

windows_e2e_build_expected_surface() {
  local build_dir log
  build_dir="$(qmw260_build_dir)"
  log="$build_dir-windows/expected-surface.log"
  mkdir -p "$(dirname "$log")"
  say "building e2e_expected_surface natively in $build_dir, for the Windows end-to-end tests"
  {
    configure_build "$build_dir" -DQMW260_BUILD_TESTS=ON -DQMW260_BUILD_BENCHMARKS=ON &&
      build_targets "$build_dir" e2e_expected_surface
  } >"$log" 2>&1 || { cat "$log" >&2; return 1; }
}
