#!/usr/bin/env bash
# Drawing and the clipboard as a user and other programs see them. The drawing buttons are
# clicked one by one, and after each click the drawing area on the screen must come to show,
# pixel for pixel, the picture the reference rasteriser makes for the same presses: lines and
# squares toggled by the exclusive-or pen, bars painted over them, squares erased across the
# bars leaving their marks, and the area cleared. Then "Prep Paste URL" must put exactly the
# address on the clipboard, as text and nothing else, for any program that reads it, and say
# so in a message box that shows on the screen with its text and OK button; once the box is
# dismissed, "Quit" ends the program cleanly.
#
# Usage: drawing_and_clipboard.sh PATH-OF-QMW260 PATH-OF-e2e_expected_surface ONLINE-URL
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
# shellcheck source=e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
screen_reader_session "$@"
# shellcheck source-path=SCRIPTDIR source=e2e_surface.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_surface.sh"

# Each press must change the picture, so that its effect can be waited for. A second press of
# a line button, and of "Do Some Shapes" after the bars covered parts of its squares, show the
# exclusive-or pen at work. The last two presses of Button2 come close enough together to reach
# the program as a double click, which must still count as two presses.
readonly PRESSES=(button1 button2 shapes button4 button1 button3 shapes clear
  button3 button2 button2)

ONLINE_URL="${3:-}"

# Reads the clipboard in one format as another program would; the bytes go to the file given.
read_clipboard() {
  timeout 10 xclip -o -selection clipboard -t "$1" >"$2" 2>"$SCRATCH/xclip.log"
}

# Only text, in the formats any X program asks for, plus the protocol's own targets; every
# text format gives the address exactly, with no line end or zero character added.
expect_url_on_clipboard() {
  local expected="$SCRATCH/expected-url" got="$SCRATCH/clipboard" target
  local -a targets=()
  printf '%s' "$ONLINE_URL" >"$expected"
  timeout 10 xclip -o -selection clipboard >"$got" 2>"$SCRATCH/xclip.log" ||
    fail "the clipboard could not be read: $(cat "$SCRATCH/xclip.log")"
  cmp -s "$expected" "$got" || fail "the clipboard holds '$(cat "$got")', expected '$ONLINE_URL'"

  read_clipboard TARGETS "$got" || fail "the clipboard's formats could not be read"
  mapfile -t targets <"$got"
  [[ " ${targets[*]} " == *" UTF8_STRING "* ]] ||
    fail "the clipboard offers no Unicode text (UTF8_STRING); it offers: ${targets[*]}"
  for target in "${targets[@]}"; do
    case "$target" in
      TARGETS | MULTIPLE | TIMESTAMP | SAVE_TARGETS) ;;
      UTF8_STRING | STRING | TEXT | COMPOUND_TEXT | text/plain | "text/plain;charset=utf-8")
        read_clipboard "$target" "$got" || fail "the clipboard could not be read as $target"
        cmp -s "$expected" "$got" ||
          fail "the clipboard as $target holds '$(cat "$got")', expected '$ONLINE_URL'"
        ;;
      *) fail "the clipboard offers '$target' beside the text; it offers: ${targets[*]}" ;;
    esac
  done
}

# The box is the only window titled like the application, so one must not be there before.
expect_no_message_box() {
  [[ -z "$(find_window "$BOX_PATTERN")" ]] ||
    fail "a window titled \"QMW260\" is shown before \"Prep Paste URL\" was pressed"
}

e2e_begin "${1:-}"
[[ -n "$ONLINE_URL" ]] || fail "usage: $0 PATH-OF-QMW260 PATH-OF-e2e_expected_surface URL"
surface_begin "${2:-}"
start_program
presses_show_pictures expected_picture "${PRESSES[@]}"
expect_no_message_box
press link
wait_for_box "message box" "$BOX_SECONDS" OK
expect_url_on_clipboard
# Return on the box's OK button, which has the focus.
dismiss_box Return
press quit
expect_clean_exit
