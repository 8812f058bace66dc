#!/usr/bin/env bash
# The keyboard of the Windows window: runs the test program win32_keyboard_probe.exe, which
# makes the window as QMW260.exe does and posts it keys, under Wine on a private Xvfb server,
# and passes when all its tests pass.
#
# Usage: win32_keyboard.sh PATH-OF-win32_keyboard_probe.exe
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
# shellcheck source=e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

readonly TEST_SECONDS=120

e2e_begin "${1:-}"
launch_program
wait_until_ended "$PROGRAM_PID" "$TEST_SECONDS" ||
  fail "the tests still run after $TEST_SECONDS s"
status=0
wait "$PROGRAM_PID" || status=$?
PROGRAM_PID=""
if [[ $status -ne 0 ]]; then
  # All of it, and once: the cleanup would show only its end.
  cat "$SCRATCH/program.log" >&2
  : >"$SCRATCH/program.log"
  fail "the keyboard's tests ended with status $status"
fi
