# shellcheck shell=bash
# The window as designed, for the scripts that drive the program from outside (the end-to-end
# tests and scripts/screenshot): its texts and where its controls are.
# One table, sourced by every such script, so that a change to the design is made here once.
# Sourced, not run.
# shellcheck disable=SC2034  # the names are for the scripts that source this

readonly CAPTION="QMW260- Demo of Lazarus Graphics. Vers 28 Oct 17b"
readonly CAPTION_PATTERN='^QMW260- Demo of Lazarus Graphics\. Vers 28 Oct 17b$'
# The message and error boxes are captioned with the application title alone.
readonly BOX_PATTERN='^QMW260$'
readonly SETTINGS_FILE="QMW260ini.txt"

# The buttons: left top width height, in client coordinates.
declare -grA BUTTON_RECT=(
  [quit]="440 16 85 25"
  [link]="440 48 115 25"
  [shapes]="432 144 131 25"
  [button1]="336 80 85 25"
  [button2]="336 112 85 25"
  [button3]="336 144 85 25"
  [button4]="336 176 85 25"
  [button5]="336 208 85 25"
  [button6]="336 240 85 25"
  [button7]="336 272 85 25"
  [clear]="432 176 128 25"
)

# The drawing area's top-left corner in the client area, and its size with the default settings.
readonly AREA_LEFT=8 AREA_TOP=40
readonly AREA_WIDTH=300 AREA_HEIGHT=200
# A point of the client area on no control, where the mouse pointer highlights nothing.
readonly RESTING_POINT="430 244"

# Prints "x y", the middle of the named button.
button_centre() {
  local left top width height
  read -r left top width height <<<"${BUTTON_RECT[$1]}"
  printf '%s %s\n' $((left + width / 2)) $((top + height / 2))
}

