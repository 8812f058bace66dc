#!/usr/bin/env bash
# Closing a minimized or a maximized window writes its normal (restored) place and size, never
# the far-off place of a minimized window or the screen-filling one of a maximized window, so
# that the next run opens where the user left it. The window is minimized and maximized from
# its system menu (Alt+Space), which Wine itself acts on when it manages the windows; a close
# request then ends the program. Before, the caption bar that Wine draws then must show the
# caption. Windows only: without a window manager the Linux program's window can be neither.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
# shellcheck source=e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

# shellcheck disable=SC2016  # the $ is the colour notation of the file
readonly PLACED='[WindowPosnAndSize]\nLeft=100\nTop=50\nWidth=600\nHeight=450\n'
readonly WRITTEN='[WindowPosnAndSize]\r\nLeft=100\r\nTop=50\r\nWidth=600\r\nHeight=450\r\n\r\n[Colors]\r\nBackGroundOfGraph=16777215\r\n'

# Chooses a command of the window's system menu by its underlined letter: n minimizes, x
# maximizes.
system_menu() {
  KEY_DELAY_MS=300 type_into "$WINDOW" alt+space "$1"
}

close_from() {
  local command="$1" what="$2" normal
  rm -f "$WORK_DIR/$SETTINGS_FILE"
  write_settings "$PLACED"
  start_program
  sleep 0.5  # the window placed
  expect_caption_in_title_bar
  normal="$(window_geometry "$WINDOW")"
  system_menu "$command"
  # It must have left its normal place and size, or there is nothing to test.
  expect_geometry_changed "$normal" "it was $what"
  send_close_request "$WINDOW" || fail "could not send the close request"
  expect_clean_exit
  expect_settings "$WRITTEN"
}

WINE_MANAGED=N
e2e_begin "$@"
under_wine || fail "this test is for the Windows program, run through Wine"
close_from n minimized
close_from x maximized
