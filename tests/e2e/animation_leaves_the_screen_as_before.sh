#!/usr/bin/env bash
# The animation as the screen shows it, at the display scale given (QT_SCALE_FACTOR, 1 when
# none is given). After one fast run, and after nested fast runs with "Button4" and "Clear
# Drawing Area" pressed all through them, the drawing area on the screen must be white again,
# device pixel for device pixel, as it was before: no sliver of a square stays where the scale
# splits a bitmap pixel over device pixels, and the two buttons stay greyed while any run goes
# on, the outer one after the inner has ended included. Once the runs are over, "Button4"
# paints its bars again, and "Quit" ends the program cleanly.
#
# Usage: animation_leaves_the_screen_as_before.sh PATH-OF-QMW260 [SCALE]
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
# shellcheck source=e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

readonly PAINT_SECONDS=10
# A fast run takes 2.7 s at least; two nested ones twice that. Far more is left for a slow
# machine.
readonly RUN_SECONDS=40
# The second run starts this long after the first, and the greyed buttons are pressed until
# this long after the first: the outer run goes on for at least 5.4 s, while the inner one
# ends after 3 s or later.
readonly NESTED_START_MS=300
readonly PRESSING_MS=4500

now_ms() {
  local t="${EPOCHREALTIME//[.,]/}"
  printf '%s\n' $((t / 1000))
}

# Waits until the drawing area is all white ("white") or shows anything else ("drawn").
wait_for_area() {
  local want="$1" what="$2" seconds="$3" deadline=$((SECONDS + $3)) differing=""
  local actual="$SCRATCH/area.ppm" white="$SCRATCH/white.ppm"
  while ((SECONDS < deadline)); do
    if capture_area "$actual"; then
      [[ -f "$white" ]] || timeout 10 convert "$actual" -fill white -colorize 100 "$white"
      differing="$(differing_pixels "$white" "$actual")"
      if [[ "$want" == white && "$differing" == 0 ]] ||
        [[ "$want" == drawn && "$differing" =~ ^[1-9] ]]; then
        return 0
      fi
    fi
    sleep 0.2
  done
  if [[ "$want" == white ]]; then
    fail "after $what the drawing area is not white within $seconds s" \
      "(${differing:-no comparable picture}${differing:+ pixels are not})"
  fi
  fail "after $what nothing is drawn on the drawing area within $seconds s"
}

# The drawing area at its place with the default settings, in the screen's device pixels.
capture_area() { capture_box "$1" "$AREA_LEFT" "$AREA_TOP" "$AREA_WIDTH" "$AREA_HEIGHT"; }

# Presses "Button6-fast" twice, the second time during the first run, and then "Button4" and
# "Clear Drawing Area" by turns while the outer run must still be going.
nested_runs_with_greyed_presses() {
  local start
  start="$(now_ms)"
  press button6
  while (($(now_ms) - start < NESTED_START_MS)); do sleep 0.05; done
  press button6
  while (($(now_ms) - start < PRESSING_MS)); do
    press button4
    press clear
    sleep 0.1
  done
}

e2e_begin "${1:-}"
if [[ -n "${2:-}" ]]; then
  export QT_SCALE_FACTOR="$2"
fi
start_program
wait_for_area white "the start" "$PAINT_SECONDS"

press button6
wait_for_area drawn "pressing \"Button6-fast\"" "$PAINT_SECONDS"
wait_for_area white "a fast run" "$RUN_SECONDS"

nested_runs_with_greyed_presses
wait_for_area white "nested fast runs with \"Button4\" and \"Clear Drawing Area\" pressed" \
  "$RUN_SECONDS"

press button4
wait_for_area drawn "pressing \"Button4\" once the runs were over" "$PAINT_SECONDS"
press quit
expect_clean_exit
