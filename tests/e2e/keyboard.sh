#!/usr/bin/env bash
# The window from the keyboard alone. Right after the start the focus is on "Prep Paste URL",
# so Space shows its message box, seen on the screen; once that is dismissed the focus is back
# on the button. Tab and Shift+Tab move through the buttons in the design's tab order, wrapping
# round at its ends, and Space, Return and the keypad's Enter press the button that has the
# focus: each press is checked by what the drawing area shows, and the last one, on "Quit",
# ends the program.
#
# Usage: keyboard.sh PATH-OF-QMW260 PATH-OF-e2e_expected_surface
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
# shellcheck source=e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
screen_reader_session "$@"
# shellcheck source-path=SCRIPTDIR source=e2e_surface.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_surface.sh"

# Keys are typed 50 ms apart, each one's focus change settled before the next arrives.
KEY_DELAY_MS=50

# Steps: the keys to type, and every button pressed so far, which the drawing area must show.
# The tab order is Quit, Prep Paste URL, Do Some Shapes, Button1 to Button6-slow, Clear Drawing
# Area, the text box.
readonly STEPS=(
  "Tab space|shapes"
  "Tab Return|shapes button1"
  "shift+Tab KP_Enter|shapes button1 shapes"
  "Tab Tab Tab Return|shapes button1 shapes button3"
  "shift+Tab space|shapes button1 shapes button3 button2"
  # Back through Quit to the end of the order: the text box, then Clear Drawing Area.
  "shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space|clear"
)

e2e_begin "${1:-}"
surface_begin "${2:-}"
start_program
type_into "$WINDOW" space
wait_for_box "message box after Space" "$BOX_SECONDS" OK
dismiss_box Return
focus_window "$WINDOW"

step=0
for entry in "${STEPS[@]}"; do
  step=$((step + 1))
  keys="${entry%%|*}"
  presses="${entry#*|}"
  expected="$SCRATCH/expected-$step.ppm"
  # shellcheck disable=SC2086  # the words are the presses
  expected_picture "$expected" $presses
  # shellcheck disable=SC2086  # the words are the keys
  type_keys $keys
  expect_area "$expected" "step $step, the keys $keys"
done

# From Clear Drawing Area on past the end of the order to "Quit".
type_keys Tab Tab space
expect_clean_exit
[[ -f "$WORK_DIR/$SETTINGS_FILE" ]] || fail "Space on Quit ended the program without the settings"
