# shellcheck shell=bash
# The Windows stage of scripts/test: cross-builds QMW260.exe on the Windows API backend, the
# core's tests and the check of the Windows resources with Debian's mingw-w64 compilers, and
# runs them under Wine through CTest (the toolchain files make wine-run, beside this file, the
# cross-compiling emulator), the end-to-end tests of the program included (stage_windows_e2e.sh).
# Everything linked statically, so Wine needs no DLLs of the compiler.
#
# 64-bit: always built and run. 32-bit (i686): always built, so that the core keeps compiling
# for 32-bit Windows; run where Wine can run 32-bit programs, which on Debian takes the i386
# architecture and wine32:i386. scripts/test installs those only in CI or when asked to
# (ensure_wine32 in packages.sh); otherwise this stage says how to include the 32-bit tests.
# Sourced, not run; needs common.sh, packages.sh and build.sh.

WINE_RUN="$QMW260_ROOT/scripts/lib/wine-run"

# The Wine prefix lives beside the build directories, not in the user's home; it is made once
# and then reused. Mono and Gecko are left out: console programs need neither, and without
# them Wine does not ask to download them.
windows_wine_env() {
  export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
  # No window of Wine's own may appear on the user's screen; console programs need no display.
  unset DISPLAY WAYLAND_DISPLAY
}

# Wine's own programs go through wine-run too, for the same protection against chance
# failures to start; their output goes to the prefix's log.
windows_wine() {
  "$WINE_RUN" wine "$@" </dev/null >>"$WINEPREFIX.log" 2>&1
}

# Creates the prefix if there is none and keeps one Wine server running for all the test
# programs (each then starts in a tenth of a second instead of seconds).
windows_wine_start() {
  if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    say "setting up the Wine prefix $WINEPREFIX (once; this takes a while)"
    mkdir -p "$WINEPREFIX"
    : >"$WINEPREFIX.log"
    windows_wine wineboot --init || {
      warn "Wine could not set up its prefix; its output:"
      cat "$WINEPREFIX.log" >&2
      return 1
    }
  fi
  # A server left by the set-up, or by an earlier run that was cut short, would refuse to be
  # made persistent. The new one leaves the script's output alone, so that nothing waits for
  # it to close.
  windows_wine_stop
  wineserver -p </dev/null >>"$WINEPREFIX.log" 2>&1 || return 1
  # The first program starts Wine's own background processes, so that the tests do not.
  windows_wine cmd /c exit
  # A new prefix says it is Windows 7, where the manifest's list of supported versions changes
  # nothing; the check of the resources runs as on Windows 10, where it does.
  windows_wine reg add 'HKCU\Software\Wine\AppDefaults\resource_check.exe' /v Version \
    /d win10 /f
}

windows_wine_stop() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}

wine32_installed() {
  [[ -z "$(missing_packages "$QMW260_WINE32_PACKAGE")" ]]
}

# Whether the 32-bit Windows programs of a stage run here: where 32-bit Wine is installed, they
# do (status 0); where it is missing, they are left out, as the second words given say, and how
# to include them is told (status 1); unless they were asked for (wine32_wanted), when the
# first words given say what failed (status 2).
wine32_decision() {
  local asked="$1" left_out="$2"
  wine32_installed && return 0
  if wine32_wanted; then
    warn "$asked, but 32-bit Wine ($QMW260_WINE32_PACKAGE) is missing"
    return 2
  fi
  say "$left_out, since Wine here runs only 64-bit programs; QMW260_WINE32=1 scripts/test" \
    "adds the i386 architecture to dpkg and installs $QMW260_WINE32_PACKAGE for them."
  return 1
}

# True when the Wine of a cross build really runs its programs: a small program built for the
# architecture must say how wide its pointers are. A check that a program merely ended well
# would not do: 64-bit Wine alone starts no 32-bit program, yet ends with status 0.
windows_wine_runs() {
  local arch="$1" build_dir="$2" bits=64 probe="$2/wine_probe.exe" wine said
  [[ "$arch" == i686 ]] && bits=32
  wine="$(sed -n 's/^QMW260_WINE:FILEPATH=//p' "$build_dir/CMakeCache.txt")"
  printf '#include <cstdio>\nint main() { std::printf("%%u-bit\\n", %s); }\n' \
    'unsigned(sizeof(void*) * 8)' |
    "$arch-w64-mingw32-g++-posix" -x c++ -static -o "$probe" - || return 1
  said="$("$WINE_RUN" "${wine:-wine}" "$probe" 2>>"$WINEPREFIX.log")"
  [[ "${said%$'\r'}" == "$bits-bit" ]]
}

windows_configure_and_build() {
  local arch="$1" build_dir="$2" e2e_args=()
  say "cross-building the program and its tests for $arch Windows in $build_dir"
  mapfile -t e2e_args < <(windows_e2e_cache_args "$arch")
  configure_build "$build_dir" \
    -DCMAKE_TOOLCHAIN_FILE="$QMW260_ROOT/cmake/toolchains/mingw-w64-$arch.cmake" \
    -DQMW260_CORE_ONLY=OFF -DQMW260_BUILD_TESTS=ON -DQMW260_BUILD_BENCHMARKS=OFF \
    "${e2e_args[@]}" \
    >"$build_dir.configure.log" 2>&1 || { cat "$build_dir.configure.log" >&2; return 1; }
  build_targets "$build_dir"
}

# Runs the tests of one cross build under Wine; prints CTest's summary and what wine-run said
# of any program that it ran a second time, and all of CTest's output when something failed.
windows_run_tests() {
  local arch="$1" build_dir="$2"
  say "running the $arch tests under Wine"
  # Twice as many at once as there are processors: a test here is mostly Wine starting up,
  # which waits for its server about as much as it computes.
  run_ctest_logged "$build_dir" "$build_dir.ctest.log" "$((2 * $(nproc)))" 120 \
    "$arch under Wine" || return 1
  grep -h 'wine-run: ' "$build_dir/Testing/Temporary/LastTest.log" | sed "s/^/$arch: /" || true
}

# Runs the tests of every architecture to be tested at the same time (their end-to-end tests
# have a Wine prefix each), and prints what each said once all have ended, one after the other.
windows_run_tests_at_once() {
  local root="$1" arch status=0 pids=()
  for arch in "${WINDOWS_TEST_ARCHS[@]}"; do
    windows_run_tests "$arch" "$root/$arch" >"$root/$arch.said" 2>&1 &
    pids+=("$!")
  done
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || status=1
    cat "$root/${WINDOWS_TEST_ARCHS[$i]}.said"
  done
  return "$status"
}

# Sets WINDOWS_TEST_ARCHS to the architectures whose tests are to run: 64-bit always, 32-bit
# where 32-bit Wine is installed.
windows_choose_test_architectures() {
  local decision=0
  WINDOWS_TEST_ARCHS=(x86_64)
  wine32_decision "the 32-bit tests were asked for" "i686: built; its tests are not run" ||
    decision=$?
  case "$decision" in
    0) WINDOWS_TEST_ARCHS+=(i686) ;;
    2) return 1 ;;
  esac
}

# True when Wine runs the programs of every architecture to be tested.
windows_wine_runs_all() {
  local root="$1" arch
  for arch in "${WINDOWS_TEST_ARCHS[@]}"; do
    windows_wine_runs "$arch" "$root/$arch" || return 1
  done
}

# Starts Wine and makes sure that it runs the programs to be tested. A prefix made before
# 32-bit Wine was installed runs no 32-bit programs (and, started by the 32-bit loader, no
# 64-bit ones either); a prefix from an earlier run that fails is made anew, once.
windows_wine_ready() {
  local root="$1" earlier=0
  [[ -f "$WINEPREFIX/system.reg" ]] && earlier=1
  windows_wine_start && windows_wine_runs_all "$root" && return 0
  if [[ "$earlier" -eq 1 ]]; then
    say "the Wine prefix does not run ${WINDOWS_TEST_ARCHS[*]} programs, as one made before" \
      "32-bit Wine was installed does not; making it anew"
    windows_wine_stop
    rm -rf "$WINEPREFIX"
    windows_wine_start && windows_wine_runs_all "$root" && return 0
  fi
  warn "Wine does not run ${WINDOWS_TEST_ARCHS[*]} programs; its log: $WINEPREFIX.log"
  return 1
}

stage_windows() {
  local root status=0 started=$SECONDS
  root="$(qmw260_build_dir)-windows"
  mkdir -p "$root"
  (
    windows_wine_env "$root/wine"
    trap windows_wine_stop EXIT
    windows_e2e_prepare || exit 1
    windows_configure_and_build x86_64 "$root/x86_64" || exit 1
    windows_configure_and_build i686 "$root/i686" || exit 1
    windows_choose_test_architectures || exit 1
    windows_wine_ready "$root" || exit 1
    windows_run_tests_at_once "$root" || status=1
    exit "$status"
  ) || status=$?
  say "the Windows stage took $((SECONDS - started)) s"
  return "$status"
}
