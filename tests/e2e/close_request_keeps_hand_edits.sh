#!/usr/bin/env bash
# A settings file edited by hand (LF line ends, a comment, names in lower case, the drawing
# area and a drawing colour set): the window opens where the file says, a close request from
# the window system ends the program cleanly like "Quit", and the rewritten file keeps every
# hand edit while it gains the background colour.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
# shellcheck source=e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

e2e_begin "$@"
# shellcheck disable=SC2016  # the $ is the colour notation of the file
write_settings '[DrawingArea]\n; set by hand\nWidth=280\nHeight=180\n\n[windowposnandsize]\nleft=100\ntop=50\nWidth=600\nHeight=450\n\n[colors]\nPoint0=$0000FF\n'
start_program
expect_geometry "100 50 600 450"
expect_drawing_area 280 180
send_close_request "$WINDOW" || fail "could not send the close request"
expect_clean_exit
# shellcheck disable=SC2016
expect_settings '[DrawingArea]\r\n; set by hand\r\nWidth=280\r\nHeight=180\r\n\r\n[windowposnandsize]\r\nleft=100\r\ntop=50\r\nWidth=600\r\nHeight=450\r\n\r\n[colors]\r\nPoint0=$0000FF\r\nBackGroundOfGraph=16777215\r\n'
