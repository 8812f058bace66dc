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

# Configures as the README's install recipe does, on a machine without GoogleTest and Google
# Benchmark (both hidden): the configure must leave the tests and the benchmarks out, with no
# warning or error on its standard error.
configure_without_test_tools() {
  local build_dir="$1" errors="$2"
  if ! configure_build "$build_dir" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
    -DQMW260_GTEST_SOURCE_DIR="$build_dir/no-googletest" \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON 2>"$errors"; then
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
