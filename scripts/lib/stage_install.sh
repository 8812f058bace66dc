# shellcheck shell=bash source-path=SCRIPTDIR
# The install stage of scripts/test: configures and builds as a plain install would, without
# the test tools, installs QMW260 into a temporary prefix, checks that the desktop entry, the
# icons and the metainfo are in their standard places and valid, and that the installed
# program starts, shows its window and ends cleanly on a close request.
# Sourced, not run; needs common.sh and build.sh.

# shellcheck source=x11.sh
source "$QMW260_ROOT/scripts/lib/x11.sh"

QMW260_APP_ID=com.example.QMW260
QMW260_ICON_SIZES=(16 32 48 64 128 256)

# Prints the files that an install must hold, relative to the prefix.
expected_install_files() {
  printf '%s\n' bin/QMW260 \
    "share/applications/$QMW260_APP_ID.desktop" \
    "share/metainfo/$QMW260_APP_ID.metainfo.xml" \
    "share/icons/hicolor/scalable/apps/$QMW260_APP_ID.svg"
  local size
  for size in "${QMW260_ICON_SIZES[@]}"; do
    printf '%s\n' "share/icons/hicolor/${size}x${size}/apps/$QMW260_APP_ID.png"
  done
}

check_install_layout() {
  local prefix="$1" file status=0 size actual
  while read -r file; do
    if [[ ! -s "$prefix/$file" ]]; then
      warn "the install lacks $file"
      status=1
    fi
  done < <(expected_install_files)
  [[ -x "$prefix/bin/QMW260" ]] || { warn "the installed program is not executable"; status=1; }
  for size in "${QMW260_ICON_SIZES[@]}"; do
    file="$prefix/share/icons/hicolor/${size}x${size}/apps/$QMW260_APP_ID.png"
    [[ -f "$file" ]] || continue
    actual="$(identify -format '%wx%h' "$file" 2>/dev/null || true)"
    if [[ "$actual" != "${size}x${size}" ]]; then
      warn "the ${size}x${size} icon is ${actual:-unreadable}"
      status=1
    fi
  done
  return "$status"
}

check_install_metadata() {
  local prefix="$1" status=0
  desktop-file-validate "$prefix/share/applications/$QMW260_APP_ID.desktop" || status=1
  appstreamcli validate --no-net "$prefix/share/metainfo/$QMW260_APP_ID.metainfo.xml" ||
    status=1
  # The same for the whole tree, which also checks that the desktop entry that the metainfo
  # names is installed beside it.
  local tree_report
  if ! tree_report="$(appstreamcli validate-tree --no-net "$prefix" 2>&1)"; then
    printf '%s\n' "$tree_report" >&2
    status=1
  fi
  return "$status"
}

# Starts the installed program under a private Xvfb server, in an empty working directory,
# waits for its window, asks it to close and expects a clean end with the settings written.
check_installed_program_starts() {
  local prefix="$1" work="$2" window pid status=0
  xvfb_start "$work/xvfb.log" || return 1
  mkdir -p "$work/run"
  (cd "$work/run" && DISPLAY="$XVFB_DISPLAY" QT_QPA_PLATFORM=xcb WAYLAND_DISPLAY='' \
    exec "$prefix/bin/QMW260" </dev/null >"$work/program.log" 2>&1) &
  pid=$!
  if ! window="$(DISPLAY="$XVFB_DISPLAY" wait_for_window "$pid" '^QMW260- Demo of Lazarus Graphics' 60)"; then
    warn "the installed program showed no window; its output:"
    cat "$work/program.log" >&2 || true
    status=1
  elif ! DISPLAY="$XVFB_DISPLAY" send_close_request "$window"; then
    status=1
  fi
  if ! wait_until_ended "$pid" 20; then
    warn "the installed program did not end after the close request"
    status=1
  fi
  stop_process "$pid"
  xvfb_stop
  if [[ "$status" -eq 0 && ! -s "$work/run/QMW260ini.txt" ]]; then
    warn "the installed program wrote no settings file when it closed"
    status=1
  fi
  return "$status"
}

# Beside the main build directory: build-install for build, or $QMW260_BUILD_DIR-install.
install_build_dir() {
  printf '%s-install\n' "$(qmw260_build_dir)"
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

stage_install() {
  local build_dir work status=0
  build_dir="$(install_build_dir)"
  work="$(mktemp -d)"
  if ! configure_without_test_tools "$build_dir" "$work/configure.err" ||
    ! build_targets "$build_dir"; then
    rm -rf "$work"
    return 1
  fi
  say "installing into the temporary prefix $work/prefix"
  if ! cmake --install "$build_dir" --prefix "$work/prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log" >&2
    rm -rf "$work"
    return 1
  fi
  check_install_layout "$work/prefix" || status=1
  check_install_metadata "$work/prefix" || status=1
  say "starting the installed program"
  check_installed_program_starts "$work/prefix" "$work" || status=1
  rm -rf "$work"
  if [[ "$status" -eq 0 ]]; then
    say "the install is complete and valid, and the installed program starts and closes"
  fi
  return "$status"
}
