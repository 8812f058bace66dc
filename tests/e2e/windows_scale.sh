#!/usr/bin/env bash
# The Windows program on a display of the given DPI (96 at 100 %, 192 at 200 %), under Wine.
# First e2e_layout_probe makes the window as the program does and checks it from inside: its
# client area, its drawing area, every caption inside its button and the text box's text to its
# end, also with the message font at 1.5 and 2 times the design's and at another DPI
# (WM_DPICHANGED) and back, and the error box's size and layout. Then the program itself, from
# a first run: the window has the design's size at the DPI's scale at the default place;
# assistive technology reads the names of the window, the drawing area and the text box; on the
# screen every caption shows whole and the text box its ten lines; the drawing area shows the
# reference pictures of the drawing buttons scaled to the display by nearest neighbour, pixel
# for pixel (each bitmap pixel a 2 x 2 block at 200 %), also where the exclusive-or pen erased
# what it drew; "Quit" writes the design's size, 580 x 436, and the default place; and a
# restart from that file opens the window at the same size again.
#
# Usage: windows_scale.sh PATH-OF-QMW260.exe PATH-OF-e2e_expected_surface PATH-OF-e2e_layout_probe.exe DPI
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
# shellcheck source=e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
# shellcheck source-path=SCRIPTDIR source=e2e_surface.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_surface.sh"

LAYOUT_PROBE="${3:-}"
WINE_DPI="${4:-96}"
# Room for the window with text at twice its size at 200 %, four times the design's.
export QMW260_XVFB_SCREEN=2560x2048x24
# Each press changes the picture; the second press of each erases what the first drew.
readonly PRESSES=(shapes button1 shapes button1)
readonly FIRST_RUN_SETTINGS='[WindowPosnAndSize]\r\nWidth=580\r\nHeight=436\r\nLeft=20\r\nTop=20\r\n\r\n[Colors]\r\nBackGroundOfGraph=16777215\r\n'

# Writes the picture, a PPM, scaled to the display by nearest neighbour: each device pixel
# shows the picture's pixel under its middle.
scaled_picture() {
  python3 - "$1" "$2" "$WINE_DPI" <<'PY'
import sys
source, target, dpi = sys.argv[1], sys.argv[2], int(sys.argv[3])
data = open(source, "rb").read()
fields = data.split(maxsplit=4)
assert fields[0] == b"P6" and fields[3] == b"255", "not an 8-bit PPM"
width, height, pixels = int(fields[1]), int(fields[2]), fields[4]
shown_width, shown_height = width * dpi // 96, height * dpi // 96
def source_of(d):
    return (2 * d + 1) * 96 // (2 * dpi)
columns = [source_of(x) for x in range(shown_width)]
rows = []
for y in range(shown_height):
    row = pixels[source_of(y) * width * 3:(source_of(y) + 1) * width * 3]
    rows.append(b"".join(row[3 * x:3 * x + 3] for x in columns))
with open(target, "wb") as f:
    f.write(b"P6\n%d %d\n255\n" % (shown_width, shown_height) + b"".join(rows))
PY
}

expected_scaled_picture() {
  local file="$1"
  shift
  expected_picture "$SCRATCH/unscaled.ppm" "$@"
  scaled_picture "$SCRATCH/unscaled.ppm" "$file" || fail "could not scale the expected picture"
}

run_layout_probe() {
  local log="$SCRATCH/layout-probe.log"
  [[ -x "$LAYOUT_PROBE" ]] || fail "no e2e_layout_probe at '$LAYOUT_PROBE'"
  if ! (cd "$WORK_DIR" && "${LAUNCHER[@]}" "$LAYOUT_PROBE") >"$log" 2>&1 </dev/null; then
    show_log "e2e_layout_probe" "$log"
    fail "the window checked from inside at $WINE_DPI dpi: $(grep -c '^FAILED' "$log") checks failed"
  fi
}

# The names assistive technology reads, as another program reads them.
expect_names() {
  local names expected
  names="$(window_probe names "$CAPTION")"
  for expected in $'client\tclient\t'"$CAPTION"$'\t(none)' \
    $'QMW260Image\tgraphic\tDrawing area\t300 x 200 pixels' $'Edit\ttext\tExplanation\t(none)'; do
    grep -qxF $'accessible\t'"$expected" <<<"$names" ||
      fail "assistive technology does not read '$expected'; it reads:"$'\n'"$names"
  done
}

# The window of the design's size at the display's scale, at the default place.
expect_design_geometry() {
  expect_geometry "20 20 $(device_pixels 580) $(device_pixels 436)"
}

e2e_begin "$1"
under_wine || fail "this test is for the Windows program, run through Wine"
surface_begin "${2:-}"

run_layout_probe

start_program
expect_design_geometry
expect_names
expect_window_controls_drawn "at $WINE_DPI dpi"
presses_show_pictures expected_scaled_picture "${PRESSES[@]}"
press quit
expect_clean_exit
expect_settings "$FIRST_RUN_SETTINGS"

start_program
expect_design_geometry
press quit
expect_clean_exit
expect_settings "$FIRST_RUN_SETTINGS"
