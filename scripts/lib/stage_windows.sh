# shellcheck shell=bash
# The Windows stage of scripts/test: cross-builds QMW260.exe on the Windows API backend, the
# core's tests and the check of the Windows resources with Debian's mingw-w64 compilers, and
# runs them under Wine through CTest (the toolchain files make Wine the cross-compiling
# emulator), the end-to-end tests of the program included (stage_windows_e2e.sh). Everything
# linked statically, so Wine needs no DLLs of the compiler.
#
# 64-bit: always built and run. 32-bit (i686): always built, so that the core keeps compiling
# for 32-bit Windows; run only where Wine can run 32-bit programs, which on Debian takes the
# i386 architecture and wine32:i386 - a change to the machine that this script does not make.
# Sourced, not run; needs common.sh and build.sh.

# The Wine prefix lives beside the build directories, not in the user's home; it is made once
# and then reused. Mono and Gecko are left out: console programs need neither, and without
# them Wine does not ask to download them.
windows_wine_env() {
  export WINEPREFIX="$1" WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
  # No window of Wine's own may appear on the user's screen; console programs need no display.
  unset DISPLAY WAYLAND_DISPLAY
}

# Creates or updates the prefix and keeps one Wine server running for all the test programs
# (each then starts in a tenth of a second instead of seconds).
windows_wine_start() {
  local log="$WINEPREFIX.log"
  if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    say "setting up the Wine prefix $WINEPREFIX (once; this takes a while)"
    mkdir -p "$WINEPREFIX"
    wine wineboot --init </dev/null >"$log" 2>&1 || {
      warn "Wine could not set up its prefix; its output:"
      cat "$log" >&2
      return 1
    }
  fi
  # A server left by the set-up, or by an earlier run that was cut short, would refuse to be
  # made persistent. The new one leaves the script's output alone, so that nothing waits for
  # it to close.
  windows_wine_stop
  wineserver -p </dev/null >>"$log" 2>&1 || return 1
  # The first program also starts Wine's own background processes, which keep the output
  # they were given open: they must not get CTest's pipe, or CTest waits for them.
  wine cmd /c exit </dev/null >>"$log" 2>&1
}

windows_wine_stop() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}

# True when Wine here can run 32-bit programs.
wine_runs_32bit() {
  local status
  status="$(dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null || true)"
  [[ "$status" == "install ok installed" ]]
}

windows_configure_and_build() {
  local arch="$1" build_dir="$2"
  say "cross-building the program and its tests for $arch Windows in $build_dir"
  configure_build "$build_dir" \
    -DCMAKE_TOOLCHAIN_FILE="$QMW260_ROOT/cmake/toolchains/mingw-w64-$arch.cmake" \
    -DQMW260_CORE_ONLY=OFF -DQMW260_BUILD_TESTS=ON -DQMW260_BUILD_BENCHMARKS=OFF \
    "${WINDOWS_E2E_CACHE_ARGS[@]}" \
    >"$build_dir.configure.log" 2>&1 || { cat "$build_dir.configure.log" >&2; return 1; }
  build_targets "$build_dir"
}

# Runs the tests of one cross build under Wine; prints CTest's summary, and the whole of its
# output when something failed.
windows_run_tests() {
  local arch="$1" build_dir="$2" log="$2.ctest.log" status=0
  say "running the $arch tests under Wine"
  ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j "$(nproc)" \
    --timeout 120 </dev/null >"$log" 2>&1 || status=$?
  if [[ "$status" -ne 0 ]]; then
    cat "$log"
  else
    grep -E '^[0-9]+% tests passed' "$log" | sed "s/^/$arch under Wine: /"
  fi
  return "$status"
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
    windows_wine_start || exit 1
    windows_run_tests x86_64 "$root/x86_64" || status=1
    windows_configure_and_build i686 "$root/i686" || exit 1
    if wine_runs_32bit; then
      windows_run_tests i686 "$root/i686" || status=1
    else
      say "i686: built; its tests are not run, since Wine here runs only 64-bit programs" \
        "(32-bit ones need the i386 architecture and wine32:i386)"
    fi
    exit "$status"
  ) || status=$?
  say "the Windows stage took $((SECONDS - started)) s"
  return "$status"
}
