# shellcheck shell=bash
# Configuring and building with CMake. Sourced, not run; needs common.sh.

QMW260_BUILD_TYPE="${QMW260_BUILD_TYPE:-RelWithDebInfo}"

# Configures the build directory. The generator is chosen only for a new directory (Ninja when
# there is one), since CMake refuses to switch the generator of an existing one.
configure_build() {
  local build_dir="$1"
  shift
  local args=(-S "$QMW260_ROOT" -B "$build_dir" -DCMAKE_BUILD_TYPE="$QMW260_BUILD_TYPE")
  if [[ ! -f "$build_dir/CMakeCache.txt" ]] && command -v ninja >/dev/null 2>&1; then
    args+=(-G Ninja)
  fi
  say "configuring in $build_dir ($QMW260_BUILD_TYPE)"
  cmake "${args[@]}" "$@"
}

# Builds the given targets (all of them when none are given).
build_targets() {
  local build_dir="$1"
  shift
  local args=(--build "$build_dir" --parallel "$(nproc)")
  if [[ $# -gt 0 ]]; then
    args+=(--target "$@")
  fi
  say "building ${*:-everything}"
  cmake "${args[@]}"
}

# The program of a native build that makes the pictures the drawing area must show; the end-to-end
# tests of the cross builds (Windows, the browser) compare with them.
expected_surface_program() {
  printf '%s/tests/e2e/e2e_expected_surface\n' "$(qmw260_build_dir)"
}

# Builds it in the main build directory, configured as the main suite configures it; the output
# goes to the log, which is shown if the build fails.
build_expected_surface() {
  local log="$1" build_dir
  build_dir="$(qmw260_build_dir)"
  mkdir -p "$(dirname "$log")"
  say "building e2e_expected_surface natively in $build_dir"
  {
    configure_build "$build_dir" -DQMW260_BUILD_TESTS=ON -DQMW260_BUILD_BENCHMARKS=ON &&
      build_targets "$build_dir" e2e_expected_surface
  } >"$log" 2>&1 || { cat "$log" >&2; return 1; }
}

# Configures as the recipe in docs/building.md does, on a machine without GoogleTest and Google
# Benchmark (both hidden): the configure must leave the tests and the benchmarks out, with no
# warning or error on its standard error. Further arguments go to the configure.
configure_without_test_tools() {
  local build_dir="$1" errors="$2"
  shift 2
  if ! configure_build "$build_dir" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    -DQMW260_GTEST_SOURCE_DIR="$build_dir/no-googletest" \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON "$@" 2>"$errors"; then
    cat "$errors" >&2
    return 1
  fi
  if [[ -s "$errors" ]]; then
    warn "configuring without GoogleTest and Google Benchmark was not quiet:"
    cat "$errors" >&2
    return 1
  fi
  if [[ -e "$build_dir/tests" || -e "$build_dir/benchmarks" ]]; then
    warn "the tests or the benchmarks were configured although GoogleTest and Google" \
      "Benchmark were hidden"
    return 1
  fi
}

# The GNU name of an ARM architecture of Debian's, which names its cross compilers, its
# multiarch folders and its toolchain file.
arm_triplet() {
  case "$1" in
    arm64) printf 'aarch64-linux-gnu\n' ;;
    armhf) printf 'arm-linux-gnueabihf\n' ;;
    *) die "no ARM architecture '$1'" ;;
  esac
}

arm_toolchain_file() {
  printf '%s/cmake/toolchains/%s.cmake\n' "$QMW260_ROOT" "$(arm_triplet "$1")"
}

# Runs a build directory's tests with CTest, its output in the log: prints the summary line
# after the given label, or all of the output when something failed. Further arguments go to
# CTest.
run_ctest_logged() {
  local build_dir="$1" log="$2" jobs="$3" timeout="$4" label="$5" status=0
  shift 5
  ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j "$jobs" \
    --timeout "$timeout" "$@" </dev/null >"$log" 2>&1 || status=$?
  if [[ "$status" -ne 0 ]]; then
    cat "$log"
  else
    grep -E '^[0-9]+% tests passed' "$log" | sed "s/^/$label: /"
  fi
  return "$status"
}
