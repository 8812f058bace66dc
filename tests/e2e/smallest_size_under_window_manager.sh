#!/usr/bin/env bash
# A window width or height of 0 or less in the settings file, under a window manager: the
# window is still mapped, with its frame and a title bar that shows the caption (as far as it
# fits), at the smallest client area (120 x 1), where the file places it; a close request from
# the window system ends the program cleanly, and the file written back holds the size the
# window then has and the place as given. And a window the window manager is asked to shrink
# further writes the smallest width.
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
  expect_caption_in_title_bar
  send_close_request "$WINDOW" || fail "could not send the close request"
  expect_clean_exit
  expect_settings "[WindowPosnAndSize]\r\nWidth=$shown_width\r\nHeight=$shown_height\r\n$place\r\n[Colors]\r\nBackGroundOfGraph=16777215\r\n"
}

# The window manager asked to make the window smaller than the smallest size, as a user
# dragging the frame does: the file gets the smallest width, and a restart from it opens the
# window at the size written.
check_shrunk_by_window_manager() {
  local place="Left=60\r\nTop=70\r\n" actual="" deadline=$((SECONDS + 5))
  write_settings "[WindowPosnAndSize]\r\nWidth=580\r\nHeight=436\r\n$place"
  start_program
  expect_caption_in_title_bar
  timeout 10 xdotool windowsize "$WINDOW" 50 50 || fail "could not ask for a smaller window"
  while ((SECONDS < deadline)) && [[ "${actual#* * }" != *" 50" ]]; do
    sleep 0.2
    actual="$(window_geometry "$WINDOW" || true)"
  done
  send_close_request "$WINDOW" || fail "could not send the close request"
  expect_clean_exit
  expect_settings "[WindowPosnAndSize]\r\nWidth=120\r\nHeight=50\r\n$place\r\n[Colors]\r\nBackGroundOfGraph=16777215\r\n"
  start_program
  actual="$(window_geometry "$WINDOW")" || fail "the window's geometry could not be read"
  [[ "${actual#* * }" == "120 50" ]] ||
    fail "restarted from a file of 120x50 the client area is ${actual#* * }"
  send_close_request "$WINDOW" || fail "could not send the close request"
  expect_clean_exit
}

e2e_begin "$@"
e2e_window_manager
for case in "${CASES[@]}"; do
  # shellcheck disable=SC2086  # the fields of a case
  check_case $case
done
check_shrunk_by_window_manager
