#!/usr/bin/env bash
# A first run in a directory without a settings file: the window opens with the default
# place, size and drawing area and with the program's icon, "Quit" ends the program cleanly,
# and the settings file it leaves holds exactly the window geometry and the background colour.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
# shellcheck source=e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

e2e_begin "$@"
start_program
expect_geometry "20 20 580 436"
expect_drawing_area "$AREA_WIDTH" "$AREA_HEIGHT"
expect_window_icon
press quit
expect_clean_exit
expect_settings '[WindowPosnAndSize]\r\nWidth=580\r\nHeight=436\r\nLeft=20\r\nTop=20\r\n\r\n[Colors]\r\nBackGroundOfGraph=16777215\r\n'
