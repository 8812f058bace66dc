#!/usr/bin/env bash
# Told to end from outside, the program writes the settings and is gone at once, whatever it is
# doing: idle, with the message box or the error box open, or during three nested animations.
# The file then holds the place the window was moved to; on Linux, under a window manager, also
# the normal size of a maximized window, where a restart brings it back. In a directory the
# program may not write, standard error names the file and the system's reason and the status is
# 1; a second signal while the first is held up (its report waiting on a full standard error)
# ends the program at once.
#
# The requests: on Linux SIGTERM, SIGHUP and SIGINT (`kill`, a closed terminal, Ctrl+C, the end
# of a desktop session). Under Wine SIGINT, which Wine hands as Ctrl+C to a program that has a
# console, as one started from a command prompt (cmd) has, and the end of the session
# (`wineboot --end-session`: WM_QUERYENDSESSION, then WM_ENDSESSION). Wine itself catches no
# SIGTERM or SIGHUP: they end a Windows program at once, before any of it runs.
#
# It ends within milliseconds; the tests allow END_SECONDS for a loaded machine, and say how long
# the slowest end took.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
# shellcheck source=e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
# shellcheck source-path=SCRIPTDIR source=e2e_surface.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_surface.sh"

readonly END_SECONDS=5
# The place the settings give at the start ("left top"), and the size, which nothing changes.
readonly START_PLACE="100 50"
readonly WIDTH=600 HEIGHT=450
readonly CANNOT_WRITE='QMW260: Unable to create file "QMW260ini.txt": Permission denied'

SLOWEST_END=0

# The requests to end that reach the program here.
requests() {
  if under_wine; then
    printf '%s\n' INT session
  else
    printf '%s\n' TERM HUP INT
  fi
}

# How the program is started for the request: under Wine, from cmd for SIGINT.
start_for() {
  PROGRAM_STARTER=()
  if under_wine && [[ "$1" == INT ]]; then
    PROGRAM_STARTER=(cmd /c)
  fi
}

# The process of the program itself, whose window was found: under Wine not the launcher's.
program_process() {
  timeout 10 xdotool getwindowpid "$WINDOW" || fail "the window names no process"
}

# Asks the program to end: a signal by its name, or "session" for the end of Wine's session,
# which waits for the program's answers.
request_end() {
  if [[ "$1" == session ]]; then
    timeout "$END_SECONDS" "${LAUNCHER[@]}" wineboot --end-session >>"$SCRATCH/wineboot.log" \
      2>&1 </dev/null || fail "the session did not end within $END_SECONDS s"
  else
    kill -s "$1" "$2" || fail "could not send SIG$1"
  fi
}

# Asks the program to end and waits until it is gone, within END_SECONDS; notes how long it
# took, to a hundredth of a second.
end_from_outside() {
  local request="$1" what="$2" process started took deadline=$((SECONDS + END_SECONDS))
  process="$(program_process)"
  started=$EPOCHREALTIME
  request_end "$request" "$process"
  while process_running "$process"; do
    ((SECONDS < deadline)) || fail "the program still runs $END_SECONDS s after $request $what"
    sleep 0.01
  done
  took="$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }')"
  SLOWEST_END="$(awk -v a="$SLOWEST_END" -v b="$took" 'BEGIN { print (b > a ? b : a) }')"
}

fresh_directory() {
  rm -rf "$WORK_DIR"
  mkdir "$WORK_DIR"
}

# The settings file (a printf format) with the given lines first, then the place ("left top")
# and the size.
place_file() {
  local left top
  read -r left top <<<"$2"
  printf '%s[WindowPosnAndSize]\\nLeft=%s\\nTop=%s\\nWidth=%s\\nHeight=%s\\n' \
    "$1" "$left" "$top" "$WIDTH" "$HEIGHT"
}

# What the program writes over it, the lines ended by CR LF: the place it was moved to and the
# background colour.
written_file() {
  local left top
  read -r left top <<<"$2"
  printf '%s[WindowPosnAndSize]\\r\\nLeft=%s\\r\\nTop=%s\\r\\nWidth=%s\\r\\nHeight=%s\\r\\n' \
    "${1//\\n/\\r\\n}" "$left" "$top" "$WIDTH" "$HEIGHT"
  printf '\\r\\n[Colors]\\r\\nBackGroundOfGraph=16777215\\r\\n'
}

# Moves the window's frame to the given place ("left top"), where a window manager draws one;
# without one the client area, inside the room Wine keeps for the frame.
move_window() {
  local before left top dx dy
  read -r left top <<<"$1"
  read -r dx dy <<<"$(client_offset)"
  before="$(window_geometry "$WINDOW")"
  timeout 10 xdotool windowmove "$WINDOW" "$((left + dx))" "$((top + dy))" ||
    fail "could not move the window"
  expect_geometry_changed "$before" "it was moved to $1"
}

# ---- Where the program is when the request comes -------------------------------------------

idle() { :; }

message_box_open() {
  press link
  wait_for_box "message box"
}

# Button1 with no drawing area, which a drawing area too large to make left undone at the start.
error_box_open() {
  press button1
  wait_for_box "error box"
}

three_nested_runs() {
  capture_area "$SCRATCH/before.ppm" || fail "could not picture the drawing area"
  press button6
  wait_for_area other "$SCRATCH/before.ppm" "pressing \"Button6-fast\""
  press button6
  sleep 0.3
  press button6
  sleep 0.3
}

# Starts the program on a file that places the window, moves it, brings it to the situation and
# asks it to end there: the file must hold the moved place.
end_while() {
  local situation="$1" request="$2" place="$3" before=""
  fresh_directory
  start_for "$request"
  if [[ "$situation" == error_box_open ]]; then
    before='[DrawingArea]\nWidth=9000\n\n'
    write_settings "$(place_file "$before" "$START_PLACE")"
    launch_program
    wait_for_box "error box" "$WINDOW_SECONDS"
    dismiss_box Escape
    wait_for_main_window
  else
    write_settings "$(place_file "" "$START_PLACE")"
    start_program
  fi
  move_window "$place"
  "$situation"
  end_from_outside "$request" "while $situation"
  expect_clean_exit
  expect_settings "$(written_file "$before" "$place")"
}

# ---- A directory the program may not write ---------------------------------------------------

# Root may write any directory; the program then runs without that power, as a user's would.
# Under Wine its server opens the files, so a new one is started with the program.
read_only_directory() {
  fresh_directory
  chmod a-w "$WORK_DIR"
  PROGRAM_WRAPPER=()
  if [[ $EUID -eq 0 ]]; then
    # shellcheck disable=SC2054  # setpriv's lists of capabilities
    PROGRAM_WRAPPER=(setpriv --inh-caps=-dac_override,-dac_read_search
      --bounding-set=-dac_override,-dac_read_search)
    "${PROGRAM_WRAPPER[@]}" true ||
      fail "cannot run the program without root's power to write any directory"
  fi
  launcher_end
}

writable_again() {
  chmod u+w "$WORK_DIR"
  PROGRAM_WRAPPER=()
  launcher_end
}

# Standard error says why nothing was written (a Windows program ends its lines with CR LF).
expect_reported() {
  tr -d '\r' <"$1" | grep -qxF -- "$CANNOT_WRITE" ||
    fail "standard error does not say '$CANNOT_WRITE'"
}

# The writes fail: the report on standard error, status 1, and no file.
end_where_nothing_can_be_written() {
  local request="$1"
  read_only_directory
  start_for "$request"
  start_program
  end_from_outside "$request" "in a directory it may not write"
  expect_exit failed
  writable_again
  expect_reported "$SCRATCH/program.log"
  [[ ! -e "$WORK_DIR/$SETTINGS_FILE" ]] || fail "$SETTINGS_FILE was written"
}

# The report waits on a full standard error (a terminal stopped with Ctrl+S, a stuck reader),
# so the first signal is still being handled when the second comes, and that ends it at once.
# Under Wine the program's standard error must be the pipe itself, which wine-run, keeping
# Wine's words apart, would not give it: Wine starts it directly.
second_signal_while_the_first_is_held_up() {
  local signal="$1" errors="$SCRATCH/errors" held process launcher=("${LAUNCHER[@]}")
  read_only_directory
  start_for "$signal"
  if under_wine; then
    LAUNCHER=("${LAUNCHER[-1]}")
  fi
  mkfifo "$errors"
  launch_program "$errors"
  # Opened only now, so that the program does not hold the reading end too: closing it must
  # leave the pipe with no reader.
  exec {held}<"$errors"
  wait_for_main_window
  fill_pipe "$errors"
  process="$(program_process)"
  request_end "$signal" "$process"
  sleep 1
  process_running "$process" || fail "the program ended although its report could not be written"
  end_from_outside "$signal" "for the second time"
  # The pipe goes, so that nothing else that writes to it waits on it.
  exec {held}>&-
  rm "$errors"
  expect_exit failed
  LAUNCHER=("${launcher[@]}")
  writable_again
}

# Writes into the named pipe until it takes no more, without waiting.
fill_pipe() {
  python3 - "$1" <<'PY'
import os, sys
fd = os.open(sys.argv[1], os.O_WRONLY | os.O_NONBLOCK)
try:
    while True:
        os.write(fd, b"x" * 4096)
except BlockingIOError:
    pass
PY
}

# ---- Under a window manager: the normal size of a maximized window ---------------------------

maximize_window() {
  local before
  before="$(window_geometry "$WINDOW")"
  timeout 10 wmctrl -i -r "$WINDOW" -b add,maximized_vert,maximized_horz ||
    fail "could not maximize the window"
  expect_geometry_changed "$before" "it was maximized"
}

end_maximized() {
  local moved
  fresh_directory
  write_settings "$(place_file "" "$START_PLACE")"
  start_program
  move_window "200 150"
  moved="$(window_geometry "$WINDOW")"
  maximize_window
  end_from_outside HUP "while maximized"
  expect_clean_exit
  expect_settings "$(written_file "" "200 150")"
  # Restarted from that file: the window is back where it was moved to, at its normal size.
  start_program
  expect_geometry "$moved"
  press quit
  expect_clean_exit
}

e2e_begin "$@"
if ! under_wine; then
  e2e_window_manager
  end_maximized
fi

mapfile -t REQUESTS < <(requests)
situations=(idle message_box_open error_box_open three_nested_runs)
case=0
for request in "${REQUESTS[@]}"; do
  for situation in "${situations[@]}"; do
    end_while "$situation" "$request" "$((120 + 10 * case)) $((80 + 10 * case))"
    case=$((case + 1))
  done
  end_where_nothing_can_be_written "$request"
  if [[ "$request" != session ]]; then
    second_signal_while_the_first_is_held_up "$request"
  fi
done
printf '%s: the slowest end took %s s\n' "$TEST_NAME" "$SLOWEST_END"
