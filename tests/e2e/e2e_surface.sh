# shellcheck shell=bash
# Shared by the end-to-end tests that hold the drawing area to the pictures it must show after
# rows of presses, made by e2e_expected_surface (the reference rasteriser, not the program's own
# drawing code). Sourced after e2e_lib.sh, which captures the area and waits for a picture.

EXPECTED_SURFACE=""

# Takes the path of e2e_expected_surface; call after e2e_begin.
surface_begin() {
  EXPECTED_SURFACE="$1"
  [[ -x "$EXPECTED_SURFACE" ]] || fail "no e2e_expected_surface program at '$EXPECTED_SURFACE'"
  EXPECTED_SURFACE="$(cd "$(dirname "$EXPECTED_SURFACE")" && pwd)/$(basename "$EXPECTED_SURFACE")"
}

# Writes the picture the drawing area must show after the given presses from a fresh start.
expected_picture() {
  local file="$1"
  shift
  "$EXPECTED_SURFACE" -o "$file" "$@" || fail "could not make the expected picture for: $*"
}
