#!/usr/bin/env bash
# A window width or height of 0 or less in the settings file, under a window manager: the
# window is still mapped, with its frame and title bar, at the smallest client area (120 x 1),
# where the file places it; a close request from the window system ends the program cleanly,
# and the file written back holds the size the window then has and the place as given.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
# shellcheck source=e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

# Each case: width height left top as in the file, then the client size the window must get.
readonly CASES=(
  "0 -5 30 40 120 1"
  "-2147483648 0 200 100 120 1"
  "50 300 60 70 120 300"
)

# Runs the program on a file with the given size and place, and checks the window and the
# file it writes back.
check_case() {
  local width="$1" height="$2" left="$3" top="$4" shown_width="$5" shown_height="$6" actual
  local place="Left=$left\r\nTop=$top\r\n"
  write_settings "[WindowPosnAndSize]\r\nWidth=$width\r\nHeight=$height\r\n$place"
  start_program
  actual="$(window_geometry "$WINDOW")" || fail "the window's geometry could not be read"
  [[ "${actual#* * }" == "$shown_width $shown_height" ]] ||
    fail "for a file size of ${width}x$height the client area is ${actual#* * }," \
      "expected $shown_width $shown_height"
  send_close_request "$WINDOW" || fail "could not send the close request"
  expect_clean_exit
  expect_settings "[WindowPosnAndSize]\r\nWidth=$shown_width\r\nHeight=$shown_height\r\n$place\r\n[Colors]\r\nBackGroundOfGraph=16777215\r\n"
}

e2e_begin "$@"
e2e_window_manager
for case in "${CASES[@]}"; do
  # shellcheck disable=SC2086  # the fields of a case
  check_case $case
done
