# shellcheck shell=bash
# shellcheck source-path=SCRIPTDIR
# Shared by the end-to-end tests: each test runs QMW260 on its own Xvfb server in a fresh
# directory, drives it like a user and looks at what it leaves behind. Sourced, not run.
#
# The same tests drive the Linux program and the Windows one: when QMW260_E2E_LAUNCHER names
# Wine, the program is started through it (see e2e_wine.sh), and only where Wine differs from a
# desktop do the tests know of it.
#
# Every wait is bounded and the trap always ends the program and the server, so a test never
# hangs and never leaves processes behind.

# shellcheck source=../../scripts/lib/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/common.sh"
# shellcheck source=../../scripts/lib/x11.sh
source "$QMW260_ROOT/scripts/lib/x11.sh"
# shellcheck source=../../scripts/lib/window_design.sh
source "$QMW260_ROOT/scripts/lib/window_design.sh"
# shellcheck source=e2e_wine.sh
source "$QMW260_ROOT/tests/e2e/e2e_wine.sh"

readonly WINDOW_SECONDS=30
readonly EXIT_SECONDS=20
readonly BOX_SECONDS=10
readonly PAINT_SECONDS=10

PROGRAM=""
PROGRAM_PID=""
WINDOW=""
BOX=""
TEST_NAME=""
SCRATCH=""
WORK_DIR=""
RESULT_DIR=""
# The display scale (display_scale) of the program that was started, which cannot change while
# it runs.
DISPLAY_SCALE=""

# Sets up the scratch directories and the cleanup; takes the program's path from $1.
e2e_begin() {
  TEST_NAME="$(basename "$0" .sh)"
  PROGRAM="${1:-}"
  [[ -x "$PROGRAM" ]] || fail "usage: $0 PATH-OF-QMW260 (got '${PROGRAM}')"
  PROGRAM="$(cd "$(dirname "$PROGRAM")" && pwd)/$(basename "$PROGRAM")"
  RESULT_DIR="$PWD"
  rm -f "$RESULT_DIR/$TEST_NAME"-{failure,expected,actual,diff}.png
  SCRATCH="$(mktemp -d "${TMPDIR:-/tmp}/qmw260-e2e.XXXXXX")"
  WORK_DIR="$SCRATCH/cwd"
  mkdir "$WORK_DIR"
  trap e2e_end EXIT
  trap 'exit 130' INT TERM HUP
  trap '' PIPE  # a reader that went away must not stop the cleanup
  xvfb_start "$SCRATCH/xvfb.log" || fail "Xvfb did not start"
  export DISPLAY="$XVFB_DISPLAY"
  unset WAYLAND_DISPLAY
  export QT_QPA_PLATFORM=xcb
  launcher_begin
  if [[ -n "${QMW260_E2E_OWN_SESSION_BUS:-}" ]]; then
    accessibility_on
  fi
}

e2e_end() {
  local status=$?
  set +e  # clean up as far as possible, whatever fails
  if [[ -n "$PROGRAM_PID" ]]; then
    if [[ $status -ne 0 ]]; then
      save_failure_picture
    fi
    stop_process "$PROGRAM_PID"
  fi
  launcher_end
  if [[ $status -ne 0 && -n "$SCRATCH" ]]; then
    show_log "program output" "$SCRATCH/program.log"
    show_log "Xvfb output" "$SCRATCH/xvfb.log"
    show_log "window manager output" "$SCRATCH/wm.log"
    show_log "what the box told of itself" "$SCRATCH/box-parts.log"
  fi
  window_manager_stop
  xvfb_stop
  if [[ -n "$SCRATCH" ]]; then
    rm -rf "$SCRATCH"
  fi
  if [[ $status -eq 0 ]]; then
    printf '%s: passed\n' "$TEST_NAME"
  fi
}

fail() {
  printf '%s: FAILED: %s\n' "${TEST_NAME:-${0##*/}}" "$*" >&2
  exit 1
}

show_log() {
  if [[ -s "$2" ]]; then
    printf -- '--- %s ---\n' "$1" >&2
    tail -n 50 "$2" >&2
    printf -- '--- end of %s ---\n' "$1" >&2
  fi
}

save_failure_picture() {
  local window picture="$RESULT_DIR/$TEST_NAME-failure.png"
  window="$(find_window "$CAPTION_PATTERN" || true)"
  if [[ -n "$window" ]] && save_window_picture "$window" "$picture" 2>/dev/null; then
    printf '%s: the window at the failure is pictured in %s\n' "$TEST_NAME" "$picture" >&2
  fi
}

# Writes the given bytes (a printf format) as the settings file of the fresh directory.
write_settings() {
  # shellcheck disable=SC2059
  printf "$1" >"$WORK_DIR/$SETTINGS_FILE"
}

# Puts a window manager on the test's display, for the tests that need a real desktop's frames.
e2e_window_manager() {
  window_manager_start "$SCRATCH/wm.log" || fail "the window manager did not start"
}

# For the next start: words before the launcher (a command that runs the program with fewer
# rights), and words between the launcher and the program (under Wine, a Windows program that
# starts it, such as cmd /c).
PROGRAM_WRAPPER=()
PROGRAM_STARTER=()

# Starts the program in the fresh directory, through the launcher if there is one; sets
# PROGRAM_PID and DISPLAY_SCALE. Standard error goes to the given file (the program's log
# unless given), which may be a pipe. SIGINT is left as a terminal leaves it, not ignored as a
# script's background job would have it.
# shellcheck disable=SC2120  # only some tests give the file
launch_program() {
  DISPLAY_SCALE="$(display_scale)"
  (
    cd "$WORK_DIR" || exit
    exec >"$SCRATCH/program.log" </dev/null
    if [[ -n "${1:-}" ]]; then exec 2>"$1"; else exec 2>&1; fi
    exec env --default-signal=INT "${PROGRAM_WRAPPER[@]}" "${LAUNCHER[@]}" "${PROGRAM_STARTER[@]}" \
      "$PROGRAM"
  ) &
  PROGRAM_PID=$!
}

# Waits for the main window of the program that was started; sets WINDOW.
wait_for_main_window() {
  WINDOW="$(wait_for_window "$PROGRAM_PID" "$CAPTION_PATTERN" "$WINDOW_SECONDS")" ||
    fail "no window titled \"$CAPTION\" appeared within $WINDOW_SECONDS s$(ended_note)"
}

# Starts the program and waits for its window; sets WINDOW.
start_program() {
  launch_program
  wait_for_main_window
  local title
  title="$(timeout 10 xdotool getwindowname "$WINDOW" || true)"
  [[ "$title" == "$CAPTION" ]] || fail "window title is \"$title\", expected \"$CAPTION\""
}

ended_note() {
  if [[ -n "$PROGRAM_PID" ]] && ! process_running "$PROGRAM_PID"; then
    printf ' (the program ended)'
  fi
}

# ---- A screen reader ------------------------------------------------------------------------

# The accessibility bindings (AT-SPI) are the system Python's.
readonly SYSTEM_PYTHON=/usr/bin/python3

# Runs the test again on a session bus of its own, where the accessibility bus starts when it
# is first asked for; e2e_begin then switches it on as a desktop does when a screen reader runs.
# The desktop settings that this would change live in memory only, never in the user's, and the
# buses' sockets in a runtime directory of the test's own, as tests at the same time would
# otherwise share one. Call first, with the script's arguments. Not under Wine, where no
# program speaks to that bus.
screen_reader_session() {
  [[ -z "${QMW260_E2E_OWN_SESSION_BUS:-}" && -z "${QMW260_E2E_LAUNCHER:-}" ]] || return 0
  local status=0
  SESSION_RUNTIME_DIR="$(mktemp -d "${TMPDIR:-/tmp}/qmw260-e2e-runtime.XXXXXX")"
  trap 'rm -rf "$SESSION_RUNTIME_DIR"' EXIT
  QMW260_E2E_OWN_SESSION_BUS=1 XDG_RUNTIME_DIR="$SESSION_RUNTIME_DIR" GSETTINGS_BACKEND=memory \
    dbus-run-session -- bash "$0" "$@" || status=$?
  exit "$status"
}

accessibility_on() {
  timeout 20 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
    variant:boolean:true >"$SCRATCH/at-spi.log" 2>&1 ||
    fail "the accessibility bus did not start: $(cat "$SCRATCH/at-spi.log")"
}

# ---- Boxes and the keyboard -----------------------------------------------------------------

# Waits for a message or error box of the program, the only window titled like the application
# alone (BOX_SECONDS unless the seconds are given); sets BOX. The words given first say what is
# waited for, for the failure. When the captions of the buttons it must show follow, it checks
# that the box is seen with them (expect_box_seen), which needs screen_reader_session for the
# Linux program.
wait_for_box() {
  local what="${1:-box}" seconds="${2:-$BOX_SECONDS}"
  shift $(($# < 2 ? $# : 2))
  BOX="$(wait_for_window "$PROGRAM_PID" "$BOX_PATTERN" "$seconds")" ||
    fail "no $what (a window titled \"QMW260\") appeared within $seconds s$(ended_note)"
  if [[ $# -gt 0 ]]; then
    expect_box_seen "$what" "$@"
  fi
}

# The middle of each button of the box, "x y" in screen coordinates, by its caption; set by
# expect_box_seen.
declare -A BOX_BUTTON_MIDDLE=()

# Checks that the box is seen as a user sees it: it lies whole on the screen and no other
# window covers any of it (its area in a picture of the screen is the box's own picture, which
# X leaves black where another window covers it), and it shows a text and the buttons given (by
# caption), each inside the box and drawn there: dark pixels, the letters', within the text's
# rectangle, and within each button's edges. Where they lie the box tells itself, under Wine
# through e2e_window_probe and otherwise to a screen reader (screen_reader_session). The box
# may still be laying itself out when it appears: waits a little. Sets BOX_BUTTON_MIDDLE.
expect_box_seen() {
  local what="$1" deadline=$((SECONDS + 5)) problem
  shift
  until problem="$(box_seen_problem "$@")" && [[ -z "$problem" ]]; do
    ((SECONDS < deadline)) || fail "the $what is not seen as it must be: $problem"
    sleep 0.2
  done
  local kind caption rect left top right bottom
  BOX_BUTTON_MIDDLE=()
  while IFS=$'\t' read -r kind caption rect; do
    [[ "$kind" == button ]] || continue
    read -r left top right bottom <<<"$rect"
    # shellcheck disable=SC2034  # read by the tests that click the box's buttons
    BOX_BUTTON_MIDDLE[$caption]="$(((left + right) / 2)) $(((top + bottom) / 2))"
  done <"$SCRATCH/box-parts"
}

# Prints what is wrong with the box as the screen shows it, nothing when all is well.
box_seen_problem() {
  local screen geometry parts="$SCRATCH/box-parts" own="$SCRATCH/box-own.rgb"
  box_parts >"$parts" 2>>"$SCRATCH/box-parts.log" ||
    { echo "its parts could not be found"; return; }
  geometry="$(window_geometry "$BOX")" || { echo "its window has gone"; return; }
  # Where it lies is checked first: a window off the screen cannot be pictured.
  timeout 10 import -window "$BOX" -depth 8 "rgb:$own" 2>/dev/null || : >"$own"
  screen="$(timeout 10 xdpyinfo | awk '/dimensions:/ { print $2 }')"
  timeout 10 import -window root -depth 8 rgb:- 2>/dev/null |
    python3 -c "$BOX_SEEN_CHECK" "$screen" "$geometry" "$own" "$parts" "$@"
}

# The box's parts that show something, as what the box tells of itself gives them: a line each,
# "text" or "button", its text, and its rectangle "left top right bottom" in screen coordinates,
# tab-separated.
box_parts() {
  if under_wine; then
    box_parts_from_probe
  else
    timeout 20 "$SYSTEM_PYTHON" -c "$BOX_PARTS_FOR_SCREEN_READER"
  fi
}

readonly BOX_PARTS_FOR_SCREEN_READER='
import sys
import pyatspi

KINDS = {"label": "text", "push button": "button"}

def parts(of):
    for part in of:
        if part is None:
            continue
        kind = KINDS.get(part.getRoleName())
        if kind and part.name:
            box = part.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            name = " ".join(part.name.split())
            print(f"{kind}\t{name}\t{box.x} {box.y} {box.x + box.width} {box.y + box.height}")
        parts(part)

boxes = [window for program in pyatspi.Registry.getDesktop(0)
         if program is not None and program.name == "QMW260"
         for window in program if window is not None and window.name == "QMW260"]
if len(boxes) != 1:
    sys.exit(f"{len(boxes)} boxes of the program were found on the accessibility bus")
parts(boxes[0])
'

# Reads a raw RGB picture of the screen from stdin; takes the screen's size ("WxH"), the box
# window's place and size ("left top width height"), a raw RGB picture of the box's own, the
# file of its parts (box_parts) and the captions of the buttons it must show. Prints what is
# wrong, nothing when the box is seen as it must be.
readonly BOX_SEEN_CHECK='
import sys
screen_width, screen_height = (int(v) for v in sys.argv[1].split("x"))
left, top, width, height = (int(v) for v in sys.argv[2].split())
own = open(sys.argv[3], "rb").read()
parts = [line.split("\t") for line in open(sys.argv[4]).read().splitlines()]
buttons = sys.argv[5:]
screen = sys.stdin.buffer.read()

def wrong(problem):
    print(problem)
    sys.exit()

if len(screen) != screen_width * screen_height * 3:
    wrong("the screen could not be pictured")
if left < 0 or top < 0 or left + width > screen_width or top + height > screen_height:
    wrong(f"its {width} x {height} at {left},{top} is not wholly on the screen")
if len(own) != width * height * 3:
    wrong("its window could not be pictured")
covered = 0
for y in range(height):
    start = ((top + y) * screen_width + left) * 3
    shown, drawn = screen[start:start + width * 3], own[y * width * 3:(y + 1) * width * 3]
    if shown != drawn:
        covered += sum(shown[i:i + 3] != drawn[i:i + 3] for i in range(0, width * 3, 3))
if covered:
    wrong(f"{covered} of its pixels are covered on the screen")

def dark_pixels(l, t, r, b):
    return [(x, y) for y in range(t, b) for x in range(l, r)
            if max(screen[(y * screen_width + x) * 3:(y * screen_width + x) * 3 + 3]) < 96]

texts = 0
for kind, name, rect in parts:
    l, t, r, b = (int(v) for v in rect.split())
    if not (left <= l < r <= left + width and top <= t < b <= top + height):
        wrong(f"the {kind} \"{name}\" at ({l},{t})-({r},{b}) is not inside it")
    if kind == "button":
        if len(dark_pixels(l + 3, t + 3, r - 3, b - 3)) < 5:
            wrong(f"the button \"{name}\" shows no caption inside its edges")
    else:
        ink = sorted(x for x, y in dark_pixels(l, t, r, b))
        if not ink or ink[-1] - ink[0] + 1 < (r - l) / 2:
            wrong(f"the text \"{name}\" is not drawn across its {r - l} pixels")
        texts += 1
if not texts:
    wrong("it shows no text")
shown = {name for kind, name, rect in parts if kind == "button"}
for caption in buttons:
    if caption not in shown:
        wrong(f"it shows no button \"{caption}\"")
'

# Waits until no box is shown. Under Wine without a window manager, the window of a box that
# closed stays on the screen for about a second more.
wait_until_no_box() {
  local after="$1" deadline=$((SECONDS + BOX_SECONDS))
  while [[ -n "$(find_window "$BOX_PATTERN")" ]]; do
    ((SECONDS < deadline)) || fail "a box is still shown $BOX_SECONDS s after $after"
    sleep 0.2
  done
}

# Gives the keyboard to a window. There is no window manager to give it to a new window, a box
# included.
focus_window() {
  timeout 10 xdotool windowfocus --sync "$1" || fail "could not give the keyboard to window $1"
}

# Types keys (xdotool's names: Tab, shift+Tab, space, Return, ...) into the window that has the
# keyboard, KEY_DELAY_MS apart (xdotool's own 12 unless set).
type_keys() {
  timeout 10 xdotool key --clearmodifiers --delay "${KEY_DELAY_MS:-12}" "$@" ||
    fail "could not type $*"
}

# Types keys into the given window.
type_into() {
  local window="$1"
  shift
  focus_window "$window"
  type_keys "$@"
}

# Types keys into the box, which must then go.
dismiss_box() {
  type_into "$BOX" "$@"
  wait_until_no_box "$* was typed into it"
}

# Checks the window's place and size ("left top width height": the frame's place, the client
# area's size) by its client area's. There is no window manager, so the window has no frame and
# its client area is where the frame would be; but see client_offset. The window may be placed
# just after it appears, so this waits a little for the expected values.
expect_geometry() {
  local left top width height dx dy expected actual="" deadline=$((SECONDS + 5))
  read -r left top width height <<<"$1"
  read -r dx dy <<<"$(client_offset)"
  expected="$((left + dx)) $((top + dy)) $width $height"
  while ((SECONDS < deadline)); do
    actual="$(window_geometry "$WINDOW" || true)"
    [[ "$actual" == "$expected" ]] && return 0
    sleep 0.2
  done
  fail "window geometry (left top width height) is '$actual', expected '$expected'"
}

# Waits until the window's client area has left the place and size given ("left top width
# height", as window_geometry prints them) after what was done to it (the second argument).
expect_geometry_changed() {
  local before="$1" after="" deadline=$((SECONDS + 5))
  while ((SECONDS < deadline)); do
    after="$(window_geometry "$WINDOW" || true)"
    [[ -n "$after" && "$after" != "$before" ]] && return 0
    sleep 0.2
  done
  fail "the window still shows at '$after' after $2"
}

# Checks that the drawing area shows as a white rectangle of the given size at its place in
# the window, and that the window around it is not white: the picture neither grew nor shrank.
# Waits a little for the first paint.
expect_drawing_area() {
  local width="$1" height="$2" deadline=$((SECONDS + 5)) verdict=""
  while ((SECONDS < deadline)); do
    verdict="$(timeout 5 import -window "$WINDOW" -depth 8 rgb:- 2>/dev/null |
      python3 -c "$WHITE_RECTANGLE_CHECK" "$(window_geometry "$WINDOW")" \
        "$AREA_LEFT" "$AREA_TOP" "$width" "$height" || true)"
    [[ "$verdict" == ok ]] && return 0
    sleep 0.2
  done
  fail "drawing area of ${width}x${height} at $AREA_LEFT,$AREA_TOP not shown:" \
    "${verdict:-no picture of the window}"
}

# Reads a raw RGB picture of the window from stdin; prints "ok" when the rectangle is white
# and every pixel on the one-pixel ring around it is not, else what is wrong.
readonly WHITE_RECTANGLE_CHECK='
import sys
_, _, win_w, win_h = (int(v) for v in sys.argv[1].split())
left, top, width, height = (int(v) for v in sys.argv[2:6])
data = sys.stdin.buffer.read()
if len(data) != win_w * win_h * 3:
    print(f"picture has {len(data)} bytes, expected {win_w * win_h * 3}")
    sys.exit()
def white(x, y):
    i = (y * win_w + x) * 3
    return data[i:i + 3] == b"\xff\xff\xff"
inside = [(x, y) for y in range(top, top + height) for x in range(left, left + width)]
ring = ([(x, y) for x in range(left - 1, left + width + 1) for y in (top - 1, top + height)] +
        [(x, y) for y in range(top, top + height) for x in (left - 1, left + width)])
not_white = sum(not white(x, y) for x, y in inside)
white_ring = sum(white(x, y) for x, y in ring)
if not_white or white_ring:
    print(f"{not_white} pixels inside are not white, {white_ring} around it are white")
else:
    print("ok")
'

# Checks on a picture of the screen that each button in the file given (lines of its caption, a
# tab, and "left top width height" on the screen) shows its caption whole, and, when a second
# file is given, that the text box shows each of its ten lines whole: a "text" line with the
# rectangle of the part of the text box that shows text, "left top right bottom", and a "line"
# line for each of its lines with the left edges of its first and its last letter and its top
# and bottom, "first top last bottom", on the screen. The words given first say when, for the
# failure. Waits a little for the window to paint.
expect_controls_drawn() {
  local when="$1" buttons="$2" lines="${3:-}" screen problems deadline=$((SECONDS + 5))
  screen="$(timeout 10 xdpyinfo | awk '/dimensions:/ { print $2 }')"
  until problems="$(timeout 10 import -window root -depth 8 rgb:- 2>/dev/null |
    python3 -c "$CONTROLS_DRAWN_CHECK" "$screen" "$buttons" "$lines")" &&
    [[ -z "$problems" ]]; do
    ((SECONDS < deadline)) || fail "$when: ${problems:-the screen could not be checked}"
    sleep 0.2
  done
}

# Reads a raw RGB picture of the screen from stdin; takes the screen's size ("WxH") and the
# files of expect_controls_drawn (the second one may be ""). Prints what does not show as it
# must. A caption too wide for its button is cut at the edges of the button's contents, so its
# letters reach within 3 pixels of the button's outer edge; a whole one keeps at least 4. The
# dotted focus rectangle that the Windows program draws there is no caption: its dots, every
# other pixel along a row or a column, are left out. A line of text is drawn when the places of
# its first and its last letter (as wide as half the line is high) hold letters' pixels.
readonly CONTROLS_DRAWN_CHECK='
import sys
screen_width, screen_height = (int(v) for v in sys.argv[1].split("x"))
data = sys.stdin.buffer.read()
if len(data) != screen_width * screen_height * 3:
    sys.exit(f"the picture of the screen has {len(data)} bytes")
def darker(x, y, than):
    i = (y * screen_width + x) * 3
    return max(data[i:i + 3]) < than
# The dark pixels of a rectangle that lie in rows or columns of six or more dots, each pixel
# apart; no caption has six strokes so close.
def dotted(pixels):
    found = set()
    for dx, dy in ((1, 0), (0, 1)):
        for x, y in pixels:
            if (x - dx, y - dy) in pixels or (x - 2 * dx, y - 2 * dy) in pixels:
                continue
            run = 0
            while (x + 2 * run * dx, y + 2 * run * dy) in pixels and \
                    (x + (2 * run + 1) * dx, y + (2 * run + 1) * dy) not in pixels:
                run += 1
            if run >= 6:
                found.update((x + 2 * k * dx, y + 2 * k * dy) for k in range(run))
    return found
for entry in open(sys.argv[2]).read().splitlines():
    name, box = entry.split("\t")
    left, top, width, height = (int(v) for v in box.split())
    pixels = {(x, y) for y in range(top + 3, top + height - 3) for x in range(left, left + width)
              if darker(x, y, 100)}
    ink = sorted({x for x, y in pixels - dotted(pixels)})
    if not ink:
        print(f"\"{name}\" shows no caption")
    elif ink[0] - left < 4 or left + width - 1 - ink[-1] < 4:
        print(f"\"{name}\" is cut: its letters reach {ink[0] - left} and "
              f"{left + width - 1 - ink[-1]} pixels from the edges of its {width} x {height} button")
if not sys.argv[3]:
    sys.exit()
entries = [entry.split("\t") for entry in open(sys.argv[3]).read().splitlines()]
shown = [[int(v) for v in rect.split()] for kind, rect in entries if kind == "text"]
lines = [[int(v) for v in rect.split()] for kind, rect in entries if kind == "line"]
if len(shown) != 1 or len(lines) != 10:
    print(f"the text box has {len(lines)} lines, expected 10")
    sys.exit()
left, top, right, bottom = shown[0]
def letter_at(x, line_top, line_bottom):
    reach = max(3, (line_bottom - line_top) // 2)
    return any(darker(x + d, y, 160) for d in range(reach) for y in range(line_top, line_bottom))
for number, (first, line_top, last, line_bottom) in enumerate(lines, 1):
    if not (left <= first <= last < right and top <= line_top < line_bottom <= bottom):
        print(f"line {number} of the text box lies outside its shown part")
    elif not letter_at(first, line_top, line_bottom) or not letter_at(last, line_top, line_bottom):
        print(f"line {number} of the text box is not drawn from its first letter to its last")
'

# Checks that the window's title bar shows its caption, under a window manager
# (e2e_window_manager) or where Wine draws the frames itself (WINE_MANAGED=N): once the window
# is active, the title bar's picture changes when the window is given another title and comes
# back pixel for pixel when the title is the caption again, so what it showed is the caption as
# the title bar is drawn: not a frame without a title, nor a title taken from elsewhere.
expect_caption_in_title_bar() {
  local first="$SCRATCH/title-bar.ppm"
  if [[ -n "$WM_PID" ]]; then
    wait_until_active || fail "the window manager did not make the window the active one"
  fi
  TITLE_BAR="$(title_bar)" || fail "the window has no title bar"
  steady_picture capture_title_bar "$first" || fail "the title bar could not be pictured"
  retitle "$CAPTION" "-" || fail "could not give the window another title"
  wait_for_picture capture_title_bar other "$first" 5 "title bar" ||
    fail "the title bar shows no title: it stays the same when the window is given another"
  retitle "-" "$CAPTION" || fail "could not give the window its caption again"
  wait_for_picture capture_title_bar same "$first" 5 "title bar" ||
    fail "the title bar showed another caption than it shows for \"$CAPTION\"" \
      "(${DIFFERING:-no comparable picture}${DIFFERING:+ pixels differ})"
}

# True once the window manager has made the window the active one (_NET_ACTIVE_WINDOW); waits a
# little for it.
wait_until_active() {
  local deadline=$((SECONDS + 5)) active
  while ((SECONDS < deadline)); do
    active="$(timeout 10 xprop -root -notype _NET_ACTIVE_WINDOW | awk '{ print $NF }')"
    [[ "$active" =~ ^0x[0-9a-f]+$ ]] && ((active == WINDOW)) && return 0
    sleep 0.1
  done
  return 1
}

# The title bar on the screen, "WIDTHxHEIGHT+LEFT+TOP": the part of the frame above the client
# area. A window manager tells its frame (_NET_FRAME_EXTENTS: left, right, top, bottom); the
# frame that Wine draws itself is the window, and its client area is where e2e_window_probe
# finds it.
TITLE_BAR=""
title_bar() {
  local left right top x y width client_top
  if [[ -z "$WM_PID" ]]; then
    read -r x y width _ <<<"$(window_geometry "$WINDOW")"
    client_top="$(window_probe controls "$CAPTION" | awk '$1 == "client" { print $3 }')"
    [[ -n "$client_top" ]] && ((client_top > y)) || return 1
    printf '%sx%s+%s+%s\n' "$width" "$((client_top - y))" "$x" "$y"
    return
  fi
  read -r left right top _ <<<"$(timeout 10 xprop -id "$WINDOW" -notype _NET_FRAME_EXTENTS |
    sed -n 's/^.* = //p' | tr -d ,)"
  [[ "${top:-0}" -gt 0 ]] || return 1
  read -r x y width _ <<<"$(window_geometry "$WINDOW")"
  printf '%sx%s+%s+%s\n' "$((left + width + right))" "$top" "$((x - left))" "$((y - top))"
}

# Gives the window titled as the first argument the second as its title: through the window
# system under a window manager, else as the program itself would (e2e_window_probe).
retitle() {
  if [[ -n "$WM_PID" ]]; then
    timeout 10 xdotool set_window --name "$2" "$WINDOW"
  else
    window_probe retitle "$1" "$2"
  fi
}

capture_title_bar() {
  timeout 10 import -window root -crop "$TITLE_BAR" +repage -depth 8 "ppm:$1" 2>/dev/null
}

# Writes what the capture (as for wait_for_picture) shows once two pictures in a row are the
# same, within a few seconds; false when they never are.
steady_picture() {
  local capture="$1" file="$2" previous="$SCRATCH/steady.ppm" deadline=$((SECONDS + 5))
  "$capture" "$previous" || return 1
  while ((SECONDS < deadline)); do
    sleep 0.2
    "$capture" "$file" || return 1
    [[ "$(differing_pixels "$previous" "$file")" == 0 ]] && return 0
    cp "$file" "$previous"
  done
  return 1
}

# Checks that the window carries the program's icon for window managers and task bars
# (_NET_WM_ICON), each image at one of the packaged sizes. The icon may come a moment after
# the window's first frame, so this waits a little for it.
expect_window_icon() {
  local sizes="" deadline=$((SECONDS + 5))
  while [[ -z "$sizes" ]] && ((SECONDS < deadline)); do
    sizes="$(timeout 10 xprop -id "$WINDOW" _NET_WM_ICON |
      grep -o 'Icon ([0-9]* x [0-9]*)' | tr -dc '0-9 x\n' || true)"
    [[ -n "$sizes" ]] || sleep 0.2
  done
  [[ -n "$sizes" ]] || fail "the window has no icon (_NET_WM_ICON)"
  local size
  while read -r size; do
    [[ " 16x16 32x32 48x48 64x64 128x128 256x256 " == *" ${size// /} "* ]] ||
      fail "the window's icon has an image of ${size// /} pixels, which is not a packaged size"
  done <<<"$sizes"
}

# A length in the design's pixels as device pixels at the display scale the test set
# (display_scale, as the program was started with it), rounded down, or up when the second
# argument is "up".
device_pixels() {
  awk -v n="$1" -v s="${DISPLAY_SCALE:-$(display_scale)}" -v up="${2:-}" 'BEGIN {
    d = n * s; r = int(d); if (up == "up" && r < d) r++; print r }'
}

# Clicks with the left button at a point of the client area, given in the design's pixels.
click_at() {
  local x y
  x="$(device_pixels "$1")"
  y="$(device_pixels "$2")"
  # No --sync: it waits forever when the pointer is already there, and the server handles the
  # move before the click anyway, as both come over one connection in order.
  timeout 10 xdotool mousemove --window "$WINDOW" "$x" "$y" click 1 ||
    fail "could not click at $1,$2"
}

# Writes, as a PPM picture, the device pixels that the screen shows of a box of the client
# area given in the design's pixels (left top width height): those wholly inside it at the
# display's scale, so none is shared with what lies around the box.
capture_box() {
  local file="$1" left top right bottom
  left="$(device_pixels "$2" up)"
  top="$(device_pixels "$3" up)"
  right="$(device_pixels $(($2 + $4)))"
  bottom="$(device_pixels $(($3 + $5)))"
  timeout 10 import -window "$WINDOW" -crop "$((right - left))x$((bottom - top))+$left+$top" \
    +repage -depth 8 "ppm:$file" 2>/dev/null
}

# Writes the drawing area as the screen shows it, as a PPM picture.
capture_area() {
  capture_box "$1" "$AREA_LEFT" "$AREA_TOP" "$AREA_WIDTH" "$AREA_HEIGHT"
}

# Writes a picture of the named button of the design as the screen shows it.
capture_button() {
  # shellcheck disable=SC2086  # the four numbers of the rectangle
  capture_box "$2" ${BUTTON_RECT[$1]} || fail "could not picture $1"
}

# Writes a white picture of the drawing area's size as the screen shows it, to wait for an
# area that must be white again.
white_area_picture() {
  capture_area "$SCRATCH/sized.ppm" || fail "could not picture the drawing area"
  timeout 10 convert "$SCRATCH/sized.ppm" -fill white -colorize 100 "$1" ||
    fail "could not make a white picture"
}

# The number of pixels in which two pictures differ, or nothing when they cannot be compared.
differing_pixels() {
  local count
  count="$(timeout 10 compare -metric AE "$1" "$2" null: 2>&1 >/dev/null || true)"
  if [[ "$count" =~ ^[0-9]+$ ]]; then
    printf '%s\n' "$count"
  fi
}

# Waits up to the given seconds until the capture (a command that writes a PPM picture to the
# file it is given) shows the picture ("same") or any other ("other"). On a timeout it keeps the
# picture waited for, the last one captured and a map of their differences beside the test,
# sets DIFFERING to how many pixels differed (if they could be compared) and is false.
wait_for_picture() {
  local capture="$1" want="$2" expected="$3" seconds="$4" what="$5"
  local actual="$SCRATCH/actual.ppm" deadline=$((SECONDS + seconds))
  DIFFERING=""
  while ((SECONDS < deadline)); do
    if "$capture" "$actual"; then
      DIFFERING="$(differing_pixels "$expected" "$actual")"
      if [[ "$want" == same && "$DIFFERING" == 0 ]] ||
        [[ "$want" == other && -n "$DIFFERING" && "$DIFFERING" != 0 ]]; then
        return 0
      fi
    fi
    sleep 0.2
  done
  keep_pictures "$expected" "$actual" "$what"
  return 1
}

DIFFERING=""

# Waits up to the given seconds (PAINT_SECONDS unless given) until the drawing area shows the
# picture ("same") or any other ("other"), and fails if it does not.
wait_for_area() {
  local want="$1" expected="$2" what="$3" seconds="${4:-$PAINT_SECONDS}"
  wait_for_picture capture_area "$want" "$expected" "$seconds" "drawing area" && return 0
  if [[ "$want" == same ]]; then
    fail "after $what the drawing area does not show the expected picture within $seconds s" \
      "(${DIFFERING:-no comparable picture}${DIFFERING:+ pixels differ})"
  fi
  fail "after $what the drawing area still shows the same picture $seconds s later"
}

# Waits until the drawing area shows the picture.
expect_area() { wait_for_area same "$@"; }

# Keeps the picture expected and the one shown of what the third argument names beside the
# test, with a map of their differences.
keep_pictures() {
  local stem="$RESULT_DIR/$TEST_NAME"
  timeout 10 convert "$1" "$stem-expected.png" || true
  if [[ -s "$2" ]]; then
    timeout 10 convert "$2" "$stem-actual.png" || true
    timeout 10 compare "$1" "$2" "$stem-diff.png" 2>/dev/null || true
  fi
  printf '%s: the expected and the shown %s and their differences are in %s\n' \
    "$TEST_NAME" "$3" "$stem-{expected,actual,diff}.png" >&2
}

# Clicks the middle of a button of the design (window_design.sh).
press() {
  local x y
  read -r x y <<<"$(button_centre "$1")"
  click_at "$x" "$y"
}

# Moves the pointer where it highlights no control.
rest_pointer() {
  local x y
  read -r x y <<<"$RESTING_POINT"
  timeout 10 xdotool mousemove --window "$WINDOW" "$x" "$y" || fail "could not move the pointer"
}

# Waits for the program to end and checks how it ended: "clean" is status 0, "failed" any other.
expect_exit() {
  wait_until_ended "$PROGRAM_PID" "$EXIT_SECONDS" ||
    fail "the program still runs $EXIT_SECONDS s after it was told to end"
  local status=0
  wait "$PROGRAM_PID" || status=$?
  PROGRAM_PID=""
  if [[ "$1" == clean ]]; then
    [[ $status -eq 0 ]] || fail "the program ended with status $status, expected 0"
  else
    [[ $status -ne 0 ]] || fail "the program ended with status 0, expected a failure"
  fi
}

expect_clean_exit() { expect_exit clean; }

# Checks the settings file byte for byte against the given bytes (a printf format).
expect_settings() {
  local actual="$WORK_DIR/$SETTINGS_FILE" expected="$SCRATCH/expected-settings"
  # shellcheck disable=SC2059
  printf "$1" >"$expected"
  [[ -f "$actual" ]] || fail "no $SETTINGS_FILE was written"
  if ! cmp -s "$expected" "$actual"; then
    printf -- '--- expected %s ---\n' "$SETTINGS_FILE" >&2
    od -c "$expected" >&2
    printf -- '--- actual %s ---\n' "$SETTINGS_FILE" >&2
    od -c "$actual" >&2
    fail "$SETTINGS_FILE differs from what was expected"
  fi
}
