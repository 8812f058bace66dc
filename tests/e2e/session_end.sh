#!/usr/bin/env bash
# The end of the user's session, under a window manager: SIGHUP or SIGTERM, which a desktop
# session or systemd --user sends as it ends, is a close request like the close box. The file
# then holds the place the user moved the window to and, when it is maximized, its normal size,
# and a restart brings it back there. During an animation the file is written at once, but the
# animation first runs to its end, and a second signal meanwhile changes nothing.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
# shellcheck source=e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
# shellcheck source-path=SCRIPTDIR source=e2e_surface.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_surface.sh"

# Button6-slow's animation sleeps 90 ms after each of its 30 steps (4 squares drawn, 22 drawn
# and erased, 4 erased).
readonly ANIMATION_SECONDS=2.7

# Moves the window's frame to the given place.
move_window() {
  local before
  before="$(window_geometry "$WINDOW")"
  timeout 10 xdotool windowmove "$WINDOW" "$1" "$2" || fail "could not move the window"
  expect_geometry_changed "$before" "it was moved to $1,$2"
}

maximize_window() {
  local before
  before="$(window_geometry "$WINDOW")"
  timeout 10 wmctrl -i -r "$WINDOW" -b add,maximized_vert,maximized_horz ||
    fail "could not maximize the window"
  expect_geometry_changed "$before" "it was maximized"
}

settings_with_place() {
  printf '[WindowPosnAndSize]\\r\\nWidth=580\\r\\nHeight=436\\r\\nLeft=%s\\r\\nTop=%s\\r\\n' "$1" "$2"
  printf '\\r\\n[Colors]\\r\\nBackGroundOfGraph=16777215\\r\\n'
}

e2e_begin "$@"
e2e_window_manager

# Moved, maximized, then the session ends.
start_program
move_window 200 150
moved="$(window_geometry "$WINDOW")"
maximize_window
kill -HUP "$PROGRAM_PID"
expect_clean_exit
expect_settings "$(settings_with_place 200 150)"

# Restarted from that file: the window is back where it was moved to, at its normal size.
start_program
expect_geometry "$moved"  # the Linux program's client_offset is 0 0: the client area as it was

# Moved again, and the session ends during an animation.
move_window 260 180
rm "$WORK_DIR/$SETTINGS_FILE"
capture_area "$SCRATCH/before.ppm" || fail "could not picture the drawing area"
started=$EPOCHREALTIME
press button7
wait_for_area other "$SCRATCH/before.ppm" "pressing \"Button6-slow\""  # the animation runs
kill -TERM "$PROGRAM_PID"
deadline=$((SECONDS + 5))
until [[ -s "$WORK_DIR/$SETTINGS_FILE" ]]; do
  ((SECONDS < deadline)) || fail "the settings were not written when the session ended"
  process_running "$PROGRAM_PID" || fail "the program ended before the animation did"
  sleep 0.05
done
kill -HUP "$PROGRAM_PID"
expect_clean_exit
ran="$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')"
awk -v ran="$ran" -v least="$ANIMATION_SECONDS" 'BEGIN { exit !(ran >= least) }' ||
  fail "the program ended $ran s after the animation began, before it could have run to its end"
expect_settings "$(settings_with_place 260 180)"
