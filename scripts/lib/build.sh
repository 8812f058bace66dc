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
