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

# Presses the buttons one by one, from a fresh start: after each the drawing area must show the
# picture of the presses so far, which the command given first makes (expected_picture, or one
# that scales it: COMMAND FILE PRESSES...). Each press must change the picture, so that its
# effect can be waited for.
presses_show_pictures() {
  local make="$1" pressed=() step=0 previous="$SCRATCH/expected-0.ppm" expected button
  shift
  "$make" "$previous"
  expect_area "$previous" "the start"
  for button in "$@"; do
    pressed+=("$button")
    step=$((step + 1))
    expected="$SCRATCH/expected-$step.ppm"
    "$make" "$expected" "${pressed[@]}"
    ! cmp -s "$previous" "$expected" ||
      fail "press $step ($button) would change nothing that could be waited for"
    press "$button"
    expect_area "$expected" "the presses ${pressed[*]}"
    previous="$expected"
  done
}
