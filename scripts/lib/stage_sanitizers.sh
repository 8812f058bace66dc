# shellcheck shell=bash
# The whole test suite once more, built with AddressSanitizer and UndefinedBehaviorSanitizer in
# a build directory of its own. Any finding, a leak included, ends the test that made it.
# Sourced, not run; needs common.sh and build.sh.

# Beside the main build directory: build-asan for build, or $QMW260_BUILD_DIR-asan.
sanitizer_build_dir() {
  printf '%s-asan\n' "$(qmw260_build_dir)"
}

# -fno-sanitize-recover makes every finding fatal, so that a test cannot pass over one.
# _GLIBCXX_ASSERTIONS adds the standard library's own bounds checks, which do not change its ABI.
readonly SANITIZER_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all \
-fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS"

# The options in force for every sanitized process the tests start, the program under the
# end-to-end tests included. The suppressions name system libraries only (see the file).
sanitizer_environment() {
  export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:\
check_initialization_order=1:strict_init_order=1"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  export LSAN_OPTIONS="suppressions=$QMW260_ROOT/tests/lsan.supp:print_suppressions=0"
}

# The benchmarks are left out: they measure speed, which the sanitizers distort; the tests are
# the same as in the main suite.
stage_sanitizers() {
  local build_dir
  build_dir="$(sanitizer_build_dir)"
  configure_build "$build_dir" -DQMW260_BUILD_TESTS=ON -DQMW260_BUILD_BENCHMARKS=OFF \
    -DCMAKE_CXX_FLAGS="$SANITIZER_FLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" || return 1
  build_targets "$build_dir" || return 1
  say "running the tests with AddressSanitizer and UndefinedBehaviorSanitizer"
  (
    sanitizer_environment
    ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j "$(nproc)" \
      --timeout 600 </dev/null
  )
}
