# shellcheck shell=bash
# The browser stage of scripts/test: builds QMW260, the core's tests and the page with Debian's
# Emscripten (web.sh), then runs through CTest the core's tests under Node and the browser tests,
# which drive the page in Chromium, Firefox and WebKit and compare the drawing area with the
# pictures of the native e2e_expected_surface. Sourced, not run; needs common.sh, build.sh and
# web.sh.

stage_web() {
  local build_dir status=0 started=$SECONDS
  build_dir="$(web_build_dir)"
  (
    build_expected_surface "$build_dir/expected-surface.log" || exit 1
    web_configure "$build_dir" -DQMW260_BUILD_TESTS=ON -DQMW260_BUILD_BENCHMARKS=ON \
      -DQMW260_E2E_EXPECTED_SURFACE="$(expected_surface_program)" \
      >"$build_dir/configure.log" 2>&1 || { cat "$build_dir/configure.log" >&2; exit 1; }
    build_targets "$build_dir" || exit 1
    web_run_tests "$build_dir"
  ) || status=$?
  say "the browser stage took $((SECONDS - started)) s"
  return "$status"
}

# Prints CTest's summary, and all of its output when something failed. Twice as many tests at
# once as there are cores: a browser test mostly waits for the page's timers and its browser.
web_run_tests() {
  local build_dir="$1"
  say "running the core's tests under Node and the page's tests in Chromium, Firefox and WebKit"
  run_ctest_logged "$build_dir" "$build_dir/ctest.log" "$((2 * $(nproc)))" 600 \
    "in the browsers and under Node" || return 1
  web_print_skipped_checks "$build_dir/Testing/Temporary/LastTest.log"
}

# The checks that an engine cannot make, each with its reason: CTest counts their tests as
# passed.
web_print_skipped_checks() {
  awk '/^[0-9]+\/[0-9]+ Test: / { test = $3 }
       / \.\.\. skipped / {
         sub(/^ +/, ""); sub(/^setUpClass \(__main__\./, "all of ")
         sub(/ ?\(__main__\.[^)]*\)|\)/, ""); sub(/ \.\.\. skipped /, ": ")
         print "  skipped in " test ": " $0
       }' "$1"
}
