# shellcheck shell=bash
# The browser build: QMW260 built with Debian's Emscripten (emcmake cmake) in a build directory
# of its own beside the main one (build-web for build), always as Release, since that is what a
# visitor downloads. Its site/ holds the page and the programs. Shared by scripts/web, the
# browser stage of scripts/test and scripts/bench. Sourced, not run; needs common.sh and
# build.sh.

web_build_dir() {
  printf '%s-web\n' "$(qmw260_build_dir)"
}

# Configures the browser build, with the given further arguments.
web_configure() {
  local build_dir="$1"
  shift
  local args=(-S "$QMW260_ROOT" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release)
  if [[ ! -f "$build_dir/CMakeCache.txt" ]] && command -v ninja >/dev/null 2>&1; then
    args+=(-G Ninja)
  fi
  say "configuring the browser build in $build_dir (Release)"
  emcmake cmake "${args[@]}" "$@"
}

# Prints the Python that has the WebSocket client and Pillow, for driving the browsers: Debian's
# own, where another one comes first on the PATH.
# shellcheck disable=SC2034  # read by the scripts that source this file
readonly QMW260_WEB_PYTHON_NEEDS="the WebSocket client and Pillow (Debian: python3-websocket, python3-pil)"
web_python() {
  local python
  for python in /usr/bin/python3 python3; do
    if "$python" -c 'import websocket, PIL' 2>/dev/null; then
      printf '%s\n' "$python"
      return 0
    fi
  done
  return 1
}
