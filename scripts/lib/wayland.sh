# shellcheck shell=bash
# A private Wayland display: a headless weston of its own, for tests of the window on Wayland.
# Sourced, not run; needs common.sh.

WESTON_PID=""
WESTON_RUNTIME_DIR=""
WESTON_SOCKET=""

# Starts weston without a screen, its socket in a fresh runtime directory of its own (under
# the directory given), and waits until it listens. Sets WESTON_PID, WESTON_RUNTIME_DIR and
# WESTON_SOCKET; the compositor's output goes to the log file given. setsid keeps it out of
# the terminal's reach, as xvfb_start does for Xvfb.
weston_start() {
  local parent="$1" log="$2"
  WESTON_RUNTIME_DIR="$(mktemp -d "$parent/wayland.XXXXXX")"  # mode 0700, as Wayland wants
  WESTON_SOCKET="qmw260-wayland-$$"
  XDG_RUNTIME_DIR="$WESTON_RUNTIME_DIR" setsid weston --backend=headless-backend.so \
    --socket="$WESTON_SOCKET" --idle-time=0 >"$log" 2>&1 </dev/null &
  WESTON_PID=$!
  wait_until_ready "$WESTON_PID" test -S "$WESTON_RUNTIME_DIR/$WESTON_SOCKET" && return 0
  warn "weston did not start; its output:"
  cat "$log" >&2 || true
  weston_stop
  return 1
}

weston_stop() {
  if [[ -n "$WESTON_PID" ]]; then
    stop_process "$WESTON_PID"
    WESTON_PID=""
  fi
}
