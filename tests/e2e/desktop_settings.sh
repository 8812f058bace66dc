#!/usr/bin/env bash
# Two settings of a Linux desktop that users who need them rely on: a larger desktop font (the
# GTK platform theme's gtk-font-name, at 11 and at 14 points) and a screen reader (AT-SPI).
# At either size every caption shows whole within its button, and a first run's Quit still
# writes the design's size; a screen reader finds the window by its caption, the drawing area
# as an image named for what it is, with its size, the text box by its purpose, and each button
# by its caption.
#
# The test runs on a session bus of its own, with a screen reader's accessibility bus
# (screen_reader_session).
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
# shellcheck source=e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
screen_reader_session "$@"

# Has the desktop font at the given size: the GTK theme's, from a settings.ini of the test's own.
desktop_font() {
  mkdir -p "$SCRATCH/config/gtk-3.0"
  printf '[Settings]\ngtk-font-name=DejaVu Sans %s\n' "$1" >"$SCRATCH/config/gtk-3.0/settings.ini"
  export XDG_CONFIG_HOME="$SCRATCH/config" QT_QPA_PLATFORMTHEME=gtk3
}

# Prints what a screen reader finds of the program, one line per part: role, name, description
# and the place on the screen ("left top width height"), tab-separated; the window first, then
# its controls in their order.
readonly ACCESSIBLE_TREE='
import sys
import time
import pyatspi

def line(part):
    box = part.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return "\t".join([part.getRoleName(), part.name, part.description,
                      f"{box.x} {box.y} {box.width} {box.height}"])

# The program joins the bus a little after its window appears. The GTK theme may join too,
# under the same name, with nothing to show.
def windows():
    return [window for program in pyatspi.Registry.getDesktop(0)
            if program is not None and program.name == "QMW260"
            for window in program if window is not None and window.childCount > 0]

for attempt in range(100):
    found = windows()
    if found:
        break
    time.sleep(0.1)
if len(found) != 1:
    sys.exit(f"{len(found)} windows of the program were found on the accessibility bus")
window = found[0]
print(line(window))
for part in window:
    print(line(part))
'

# The parts a screen reader must find, as role, name and description.
expected_parts() {
  printf 'frame\t%s\t\n' "$CAPTION"
  local caption
  for caption in "Quit" "Prep Paste URL"; do printf 'push button\t%s\t\n' "$caption"; done
  printf 'image\tDrawing area\t300 x 200 pixels\n'
  for caption in "Do Some Shapes" Button1 Button2 Button3 Button4 Button5 Button6-fast \
    Button6-slow "Clear Drawing Area"; do
    printf 'push button\t%s\t\n' "$caption"
  done
  printf 'text\tExplanation\t\n'
}

check_at_font_size() {
  desktop_font "$1"
  rm -f "$WORK_DIR/$SETTINGS_FILE"
  start_program
  local tree="$SCRATCH/tree" buttons="$SCRATCH/buttons"
  timeout 20 "$SYSTEM_PYTHON" -c "$ACCESSIBLE_TREE" >"$tree" ||
    fail "the accessibility tree could not be read"
  diff <(cut -f 1-3 "$tree") <(expected_parts) >&2 ||
    fail "at $1 pt a screen reader finds other parts than expected (diff above)"
  awk -F '\t' '$1 == "push button" { print $2 "\t" $4 }' "$tree" >"$buttons"
  expect_controls_drawn "at $1 pt" "$buttons"
  send_close_request "$WINDOW" || fail "could not send the close request"
  expect_clean_exit
  expect_settings "[WindowPosnAndSize]\r\nWidth=580\r\nHeight=436\r\nLeft=20\r\nTop=20\r\n\r\n[Colors]\r\nBackGroundOfGraph=16777215\r\n"
}

e2e_begin "$@"
for size in 11 14; do
  check_at_font_size "$size"
done
