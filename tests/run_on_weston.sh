#!/usr/bin/env bash
# Runs a window test on Wayland, through Qt's Wayland plugin, under a headless weston of its
# own: COMMAND and its arguments run with the Wayland display set and no X display.
#
# Usage: run_on_weston.sh COMMAND [ARGUMENT...]
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
# shellcheck source=../scripts/lib/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib/common.sh"
# shellcheck source=../scripts/lib/wayland.sh
source "$QMW260_ROOT/scripts/lib/wayland.sh"

[[ $# -gt 0 ]] || die "usage: $0 COMMAND [ARGUMENT...]"
SCRATCH="$(mktemp -d "${TMPDIR:-/tmp}/qmw260-wayland.XXXXXX")"

finish() {
  local status=$?
  set +e
  weston_stop
  if [[ $status -ne 0 && -s "$SCRATCH/weston.log" ]]; then
    printf -- '--- weston output ---\n' >&2
    tail -n 50 "$SCRATCH/weston.log" >&2
  fi
  rm -rf "$SCRATCH"
}
trap finish EXIT
trap 'exit 130' INT TERM HUP

weston_start "$SCRATCH" "$SCRATCH/weston.log" || die "weston did not start"
# Under LeakSanitizer the leaks that Qt's Wayland plugin and Mesa leave at exit are told from
# the program's own only by the libraries on their whole call stacks (see tests/lsan.supp).
if [[ -n "${LSAN_OPTIONS:-}" ]]; then
  export LSAN_OPTIONS="$LSAN_OPTIONS:fast_unwind_on_malloc=0"
fi
env -u DISPLAY QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR="$WESTON_RUNTIME_DIR" \
  WAYLAND_DISPLAY="$WESTON_SOCKET" "$@"
