# shellcheck shell=bash source-path=SCRIPTDIR
# The ARM stage of scripts/test: cross-builds QMW260, the core's tests and the window tests for
# 64-bit (arm64) and 32-bit (armhf) ARM Linux with Debian's cross compilers, against the
# architectures' own Qt that dpkg's multiarch installs beside the machine's (the toolchain files
# in cmake/toolchains/), and runs them here as ARM programs run on a machine of theirs: the
# kernel hands each to qemu, registered with binfmt_misc (arm.sh). CTest runs the core's tests
# and the window tests, and those end-to-end tests of the real ARM program on Xvfb that hold the
# drawing area pixel for pixel to the native reference after rows of presses, with the
# clipboard, nested animation runs, and the settings file. The first architecture's tests run
# while the second one builds, then beside the second's: they mostly wait for windows, pauses
# and the soak's minute.
#
# The ARM builds need dpkg's arm64 and armhf architectures, Qt of theirs and qemu, which
# scripts/test installs unless QMW260_ARM=0 is set (ensure_arm in packages.sh); with it only
# the core and its tests are cross-built, so that they keep compiling for ARM.
# Sourced, not run; needs common.sh, packages.sh and build.sh.

# shellcheck source=arm.sh
source "$QMW260_ROOT/scripts/lib/arm.sh"

# The end-to-end tests that the ARM programs run, by the names their scripts give them.
readonly ARM_E2E_TESTS=(drawing_and_clipboard animation first_run_quit
  close_request_keeps_hand_edits)

# Configures and builds the program and its tests for the architecture; with "core", the core
# and its tests only. Optimised (-O2) as the packages are, but without debug information, which
# would cost a third more time to build and serves nobody here: a failing test is read from its
# output, not debugged under emulation.
arm_configure_and_build() {
  local arch="$1" build_dir="$2" part="${3:-all}" args=()
  if [[ "$part" == core ]]; then
    say "cross-building the core and its tests for $arch Linux in $build_dir"
    args=(-DQMW260_CORE_ONLY=ON)
  else
    say "cross-building the program and its tests for $arch Linux in $build_dir"
    args=(-DQMW260_CORE_ONLY=OFF -DQMW260_E2E_EXPECTED_SURFACE="$(expected_surface_program)")
  fi
  configure_build "$build_dir" -DCMAKE_TOOLCHAIN_FILE="$(arm_toolchain_file "$arch")" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO='-O2 -DNDEBUG' \
    -DQMW260_BUILD_TESTS=ON -DQMW260_BUILD_BENCHMARKS=OFF "${args[@]}" \
    >"$build_dir.configure.log" 2>&1 || { cat "$build_dir.configure.log" >&2; return 1; }
  build_targets "$build_dir"
}

# The end-to-end tests of the build that the ARM programs do not run, as a regular expression
# for ctest -E; fails when one of those that they run is missing, as a renamed test would be.
arm_e2e_tests_left_out() {
  local build_dir="$1" registered=() wanted left_out=()
  mapfile -t registered < <(ctest --test-dir "$build_dir" -N -L e2e |
    sed -n 's/^ *Test *#[0-9]*: e2e\.//p')
  for wanted in "${ARM_E2E_TESTS[@]}"; do
    [[ " ${registered[*]} " == *" $wanted "* ]] ||
      { warn "no end-to-end test e2e.$wanted in $build_dir"; return 1; }
  done
  for wanted in "${registered[@]}"; do
    [[ " ${ARM_E2E_TESTS[*]} " == *" $wanted "* ]] || left_out+=("$wanted")
  done
  local IFS='|'
  printf '^e2e\\.(%s)$\n' "${left_out[*]}"
}

# Runs the tests of one build under emulation; prints CTest's summary, or all of its output
# when something failed.
arm_run_tests() {
  local arch="$1" build_dir="$2" left_out
  left_out="$(arm_e2e_tests_left_out "$build_dir")" || return 1
  say "running the $arch tests under qemu"
  run_ctest_logged "$build_dir" "$build_dir.ctest.log" "$(nproc)" 600 "$arch under qemu" \
    -E "$left_out"
}

# Where the ARM builds are not set up: the core and its tests, built but not run.
arm_build_core_only() {
  local root="$1" arch
  for arch in "${QMW260_ARM_ARCHITECTURES[@]}"; do
    arm_configure_and_build "$arch" "$root/$arch" core || return 1
  done
  say "ARM: the core and its tests are built; the program, its tests and their runs under" \
    "qemu need Qt of arm64 and armhf and qemu, which scripts/test installs with apt-get" \
    "unless QMW260_ARM=0 is set."
}

# Builds each architecture and runs its tests under qemu in the background, the first one's
# while the second one builds, and those of both at the same time; prints what each run said
# once all have ended, one after the other.
arm_build_and_test() {
  local root="$1" arch status=0 tested=() pids=()
  arm_emulation_ready "$root/probe" || return 1
  build_expected_surface "$root/expected-surface.log" || return 1
  for arch in "${QMW260_ARM_ARCHITECTURES[@]}"; do
    arm_configure_and_build "$arch" "$root/$arch" || { status=1; break; }
    arm_run_tests "$arch" "$root/$arch" >"$root/$arch.said" 2>&1 &
    pids+=("$!")
    tested+=("$arch")
  done
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || status=1
    cat "$root/${tested[$i]}.said"
  done
  return "$status"
}

stage_arm() {
  local root status=0 started=$SECONDS
  root="$(qmw260_build_dir)-arm"
  mkdir -p "$root"
  if arm_set_up; then
    arm_build_and_test "$root" || status=1
  elif arm_wanted; then
    warn "the ARM tests could not be set up: Qt of arm64 and armhf or qemu is missing" \
      "(QMW260_ARM=0 leaves them out)"
    status=1
  else
    arm_build_core_only "$root" || status=1
  fi
  say "the ARM stage took $((SECONDS - started)) s"
  return "$status"
}
