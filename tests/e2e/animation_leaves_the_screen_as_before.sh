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

WHITE=""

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
WHITE="$SCRATCH/white.ppm"
white_area_picture "$WHITE"
expect_area "$WHITE" "the start"

press button6
wait_for_area other "$WHITE" "pressing \"Button6-fast\""
expect_area "$WHITE" "a fast run" "$RUN_SECONDS"

nested_runs_with_greyed_presses
expect_area "$WHITE" "nested fast runs with \"Button4\" and \"Clear Drawing Area\" pressed" \
  "$RUN_SECONDS"

press button4
wait_for_area other "$WHITE" "pressing \"Button4\" once the runs were over"
press quit
expect_clean_exit
