# shellcheck shell=bash
# Shared by the end-to-end tests that look at the drawing area: the pictures it must show, made
# by e2e_expected_surface (the reference rasteriser, not the program's own drawing code), and
# the picture the screen shows, compared pixel for pixel. Sourced after e2e_lib.sh.

readonly PAINT_SECONDS=10

EXPECTED_SURFACE=""

# Takes the path of e2e_expected_surface; call after e2e_begin.
surface_begin() {
  EXPECTED_SURFACE="$1"
  [[ -x "$EXPECTED_SURFACE" ]] || fail "no e2e_expected_surface program at '$EXPECTED_SURFACE'"
  EXPECTED_SURFACE="$(cd "$(dirname "$EXPECTED_SURFACE")" && pwd)/$(basename "$EXPECTED_SURFACE")"
  rm -f "$RESULT_DIR/$TEST_NAME"-{expected,actual,diff}.png
}

# Writes the picture the drawing area must show after the given presses from a fresh start.
expected_picture() {
  local file="$1"
  shift
  "$EXPECTED_SURFACE" -o "$file" "$@" || fail "could not make the expected picture for: $*"
}

# Writes the drawing area as the screen shows it, as a PPM picture.
capture_area() {
  capture_box "$1" "$AREA_LEFT" "$AREA_TOP" "$AREA_WIDTH" "$AREA_HEIGHT"
}

# Waits up to the given seconds until the drawing area shows the expected picture ("same") or
# any other ("other"); on a timeout keeps the expected and the last captured picture and a map
# of their differences beside the test, and fails.
wait_for_area() {
  local want="$1" expected="$2" what="$3" seconds="${4:-$PAINT_SECONDS}"
  local actual="$SCRATCH/actual.ppm" deadline=$((SECONDS + seconds)) differing=""
  while ((SECONDS < deadline)); do
    if capture_area "$actual"; then
      differing="$(differing_pixels "$expected" "$actual")"
      if [[ "$want" == same && "$differing" == 0 ]] ||
        [[ "$want" == other && -n "$differing" && "$differing" != 0 ]]; then
        return 0
      fi
    fi
    sleep 0.2
  done
  keep_pictures "$expected" "$actual"
  if [[ "$want" == same ]]; then
    fail "after $what the drawing area does not show the expected picture within $seconds s" \
      "(${differing:-no comparable picture}${differing:+ pixels differ})"
  fi
  fail "after $what the drawing area still shows the same picture $seconds s later"
}

# Waits until the drawing area shows the expected picture.
expect_area() { wait_for_area same "$@"; }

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

keep_pictures() {
  local stem="$RESULT_DIR/$TEST_NAME"
  timeout 10 convert "$1" "$stem-expected.png" || true
  if [[ -s "$2" ]]; then
    timeout 10 convert "$2" "$stem-actual.png" || true
    timeout 10 compare "$1" "$2" "$stem-diff.png" 2>/dev/null || true
  fi
  printf '%s: the expected and the shown drawing area and their differences are in %s\n' \
    "$TEST_NAME" "$stem-{expected,actual,diff}.png" >&2
}
