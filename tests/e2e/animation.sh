#!/usr/bin/env bash
# The animation as a user sees it, over Button1's lines. A fast run: while it runs, Button4 and
# "Clear Drawing Area" look different (greyed) and clicks on them do nothing; when it ends, the
# drawing area shows exactly the lines again, every square erased, and the two buttons look as
# before. Then three quick presses of "Button6-fast" nest three runs, which also leave exactly
# the lines behind.
#
# Usage: animation.sh PATH-OF-QMW260 PATH-OF-e2e_expected_surface
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
# shellcheck source=e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
# shellcheck source-path=SCRIPTDIR source=e2e_surface.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_surface.sh"

# A run takes 2.7 s, three nested ones three times that; the limits leave room for a slow
# machine.
readonly RUN_SECONDS=30
readonly DISABLED_BUTTONS=(button4 clear)

LINES=""

capture_disabled_buttons() {
  local button
  for button in "${DISABLED_BUTTONS[@]}"; do
    capture_button "$button" "$SCRATCH/$button-$1.ppm"
  done
}

# Compares each button's pictures of two moments: "same" or "other".
expect_buttons_look() {
  local want="$1" first="$2" second="$3" button differing
  for button in "${DISABLED_BUTTONS[@]}"; do
    differing="$(differing_pixels "$SCRATCH/$button-$first.ppm" "$SCRATCH/$button-$second.ppm")"
    [[ -n "$differing" ]] || fail "the pictures of $button could not be compared"
    if [[ "$want" == same && "$differing" != 0 ]]; then
      fail "$button looks different $second than $first ($differing pixels)"
    elif [[ "$want" == other && "$differing" == 0 ]]; then
      fail "$button looks the same $second as $first, not greyed"
    fi
  done
}

fast_run() {
  capture_disabled_buttons before
  press button6
  wait_for_area other "$LINES" "pressing Button6-fast"
  capture_disabled_buttons during
  press button4
  press clear
  rest_pointer
  expect_buttons_look other before during
  expect_area "$LINES" "a fast run with Button4 and Clear pressed during it" "$RUN_SECONDS"
  capture_disabled_buttons after
  expect_buttons_look same before after
}

nested_runs() {
  press button6
  wait_for_area other "$LINES" "pressing Button6-fast"
  press button6
  sleep 0.3
  press button6
  rest_pointer
  expect_area "$LINES" "three nested fast runs" "$RUN_SECONDS"
}

e2e_begin "${1:-}"
surface_begin "${2:-}"
LINES="$SCRATCH/lines.ppm"
expected_picture "$LINES" button1
start_program
press button1
rest_pointer
expect_area "$LINES" "pressing Button1"
fast_run
nested_runs
press quit
expect_clean_exit
