#!/usr/bin/env bash
# The error box, answered both ways. Cancel ends the program at once with a non-zero status and
# without running the closing handler, so the settings file is left exactly as it was; OK goes
# back to the event loop, and the window opens and stays usable. The box's buttons are reached
# from the keyboard: the focus starts on OK, Tab moves it to Cancel, Space presses the button
# that has it, and Return and Escape both answer OK, as the box's close button does. Each box is
# looked at first on the screen: nothing covers it, and its text and its buttons, found by their
# captions, lie inside it and are drawn; under Wine some answers are clicks on them.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
# shellcheck source=e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
screen_reader_session "$@"

# A fresh working directory for the next start of the program.
fresh_directory() {
  rm -rf "$WORK_DIR"
  mkdir "$WORK_DIR"
}

# Starts the program and waits for an error box to appear, whatever else shows.
start_expecting_box() {
  launch_program
  wait_for_error_box
}

# At the start it comes in the window's stead, so it is given the window's time. The box is
# looked at first: on top, its text and its two buttons drawn inside it.
wait_for_error_box() {
  wait_for_box "error box" "$WINDOW_SECONDS" OK Cancel
}

# Presses the box's button of the given caption: under Wine with the mouse, where it was found
# and seen drawn inside the box (expect_box_seen); elsewhere from the keyboard.
press_box_button() {
  if ! under_wine; then
    if [[ "$1" == Cancel ]]; then type_into "$BOX" Tab space; else type_into "$BOX" Return; fi
    return
  fi
  local x y
  read -r x y <<<"${BOX_BUTTON_MIDDLE[$1]}"
  timeout 10 xdotool mousemove "$x" "$y" click 1 || fail "could not click $1 in the error box"
}

# Ctrl+C in the box puts its caption and text on the clipboard, as in the system's boxes.
expect_box_text_copied() {
  local copied
  type_into "$BOX" ctrl+c
  copied="$(timeout 10 xclip -o -selection clipboard 2>/dev/null | tr -d '\r' || true)"
  [[ "$copied" == QMW260$'\n\n'*$'\n\nPress OK to ignore and risk data corruption.\nPress Cancel to kill the program.' ]] ||
    fail "Ctrl+C in the error box copied '$copied'"
}

# The working directory holds exactly the given names.
expect_directory_holds() {
  local actual
  actual="$(cd "$WORK_DIR" && find . -mindepth 1 -printf '%P\n' | sort | tr '\n' ' ')"
  [[ "$actual" == "$* " ]] || fail "the working directory holds '$actual', expected '$* '"
}

expect_settings_directory_untouched() {
  [[ -d "$WORK_DIR/$SETTINGS_FILE" && ! -L "$WORK_DIR/$SETTINGS_FILE" ]] ||
    fail "$SETTINGS_FILE is no longer a directory"
  expect_directory_holds "$SETTINGS_FILE"
}

e2e_begin "$@"

# 1. The settings file cannot be read, as a directory stands in its place: the error box at
#    creation, and Cancel ends the program there and then.
fresh_directory
mkdir "$WORK_DIR/$SETTINGS_FILE"
start_expecting_box
press_box_button Cancel
expect_exit failed
expect_settings_directory_untouched

# 2. A drawing area too large to make: the error box at creation, after the file was read.
#    Cancel leaves the file byte for byte as it was; no closing handler wrote to it.
fresh_directory
# shellcheck disable=SC2016  # the $ is the colour notation of the file
hand_edited='[DrawingArea]\n; too large to draw\nWidth=9000\n\n[WindowPosnAndSize]\nLeft=100\nTop=50\nWidth=600\nHeight=450\n\n[Colors]\nPoint0=$0000FF\n'
write_settings "$hand_edited"
cp "$WORK_DIR/$SETTINGS_FILE" "$SCRATCH/before"
start_expecting_box
type_into "$BOX" Tab space
expect_exit failed
cmp -s "$SCRATCH/before" "$WORK_DIR/$SETTINGS_FILE" || fail "Cancel changed $SETTINGS_FILE"
expect_directory_holds "$SETTINGS_FILE"

# 3. The same, answered with Escape, which means OK: the window opens where the file says and
#    stays usable. A drawing command without a drawing area brings the error box again (whose
#    text Ctrl+C copies, under Wine), and its OK button answers it; "Quit" then ends the program
#    cleanly and writes the settings.
fresh_directory
write_settings "$hand_edited"
start_expecting_box
type_into "$BOX" Escape
wait_for_main_window
expect_geometry "100 50 600 450"
press button1
wait_for_error_box
if under_wine; then
  expect_box_text_copied
fi
press_box_button OK
press quit
expect_clean_exit
# shellcheck disable=SC2016
expect_settings '[DrawingArea]\r\n; too large to draw\r\nWidth=9000\r\n\r\n[WindowPosnAndSize]\r\nLeft=100\r\nTop=50\r\nWidth=600\r\nHeight=450\r\n\r\n[Colors]\r\nPoint0=$0000FF\r\nBackGroundOfGraph=16777215\r\n'
expect_directory_holds "$SETTINGS_FILE"

# 4. The directory again, answered with Return (OK): the window opens with its designed place
#    and size. "Quit" fails to read the settings as well and shows the error box, and its
#    Cancel button there ends the program at once.
fresh_directory
mkdir "$WORK_DIR/$SETTINGS_FILE"
start_expecting_box
type_into "$BOX" Return
wait_for_main_window
expect_geometry "512 111 574 436"
press quit
wait_for_error_box
press_box_button Cancel
expect_exit failed
expect_settings_directory_untouched

# 5. The directory again, the box closed by its close button (a close request from the window
#    system), which answers OK as Escape does: the window opens with its designed place and
#    size. Its own close request fails to read the settings as well and shows the box again,
#    and Cancel there ends the program at once.
fresh_directory
mkdir "$WORK_DIR/$SETTINGS_FILE"
start_expecting_box
send_close_request "$BOX" || fail "could not send the close request to the error box"
wait_for_main_window
expect_geometry "512 111 574 436"
send_close_request "$WINDOW" || fail "could not send the close request to the window"
wait_for_error_box
type_into "$BOX" Tab space
expect_exit failed
expect_settings_directory_untouched
