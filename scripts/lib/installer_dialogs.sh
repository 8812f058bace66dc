# shellcheck shell=bash
# Driving the installer's and the uninstaller's windows under Wine, on a private Xvfb server, as
# a user does: what they show, read by e2e_window_probe (tests/e2e/window_probe.cpp, built here
# for the prefix) and looked at on the screen's pixels (screen_pixels.py), and the mouse.
# A control is one line, "CLASS<tab>TEXT<tab>left top right bottom<tab>WINDOW": its rectangle in
# screen coordinates, and the id of its window.
# Sourced, not run; needs common.sh, x11.sh and stage_windows.sh, a prefix (WINEPREFIX) and
# XVFB_DISPLAY.

DIALOG_PROBE=""

# Builds the probe, a 64-bit program, into the given folder.
dialog_probe_build() {
  DIALOG_PROBE="$1/window_probe.exe"
  x86_64-w64-mingw32-g++-posix -std=c++20 -O1 -DUNICODE -D_UNICODE -static \
    -o "$DIALOG_PROBE" "$QMW260_ROOT/tests/e2e/window_probe.cpp" -loleacc -lole32 -loleaut32
}

# The shown controls of every shown window whose title matches the pattern.
dialog_controls() {
  local id title
  for id in $(DISPLAY="$XVFB_DISPLAY" timeout 10 xdotool search --onlyvisible --name "$1" \
    2>/dev/null); do
    title="$(DISPLAY="$XVFB_DISPLAY" timeout 10 xdotool getwindowname "$id" 2>/dev/null)" ||
      continue
    DISPLAY="$XVFB_DISPLAY" "$WINE_RUN" wine "$DIALOG_PROBE" controls "$title" \
      2>>"$WINEPREFIX.log" </dev/null | tr -d '\r' |
      awk -F '\t' -v id="$id" '$1 == "control" && $5 == 1 { print $2 "\t" $3 "\t" $4 "\t" id }'
  done
}

# Waits up to 30 seconds for a shown control of the class whose text matches the extended
# regular expression, in a window whose title matches the pattern (and of the given id, if
# one is given); prints its line.
dialog_wait_for() {
  local title="$1" class="$2" text="$3" window="${4:-}" deadline=$((SECONDS + 30)) line
  while ((SECONDS < deadline)); do
    line="$(dialog_controls "$title" | CLASS="$class" TEXT="$text" WINDOW="$window" awk -F '\t' \
      '$1 == ENVIRON["CLASS"] && $2 ~ ENVIRON["TEXT"] && (ENVIRON["WINDOW"] == "" ||
       $4 == ENVIRON["WINDOW"]) { print; exit }')"
    if [[ -n "$line" ]]; then
      printf '%s\n' "$line"
      return 0
    fi
    sleep 0.3
  done
  warn "no window titled /$title/ showed a $class /$text/"
  return 1
}

# The rectangle of a control's line.
control_rect() {
  cut -f 3 <<<"$1"
}

# The id of a control's window.
control_window() {
  cut -f 4 <<<"$1"
}

# Clicks the middle of the control, with the mouse.
dialog_click() {
  local left top right bottom
  read -r left top right bottom <<<"$(control_rect "$1")"
  DISPLAY="$XVFB_DISPLAY" timeout 10 xdotool mousemove $(((left + right) / 2)) \
    $(((top + bottom) / 2)) click 1
}

# Clicks a control and waits up to 30 seconds until its window has gone, as a box's does.
dialog_click_closing() {
  local window deadline=$((SECONDS + 30))
  window="$(control_window "$1")"
  dialog_click "$1" || return 1
  while DISPLAY="$XVFB_DISPLAY" timeout 10 xdotool search --onlyvisible --name . 2>/dev/null |
    grep -qx "$window"; do
    ((SECONDS < deadline)) || { warn "the window of \"$(cut -f 2 <<<"$1")\" stayed"; return 1; }
    sleep 0.2
  done
}

# Waits for a control (as dialog_wait_for) and clicks it.
dialog_press() {
  local line
  line="$(dialog_wait_for "$@")" && dialog_click "$line"
}

# What the screen shows in a rectangle, "left top right bottom": screen_pixels.py's MODE.
screen_pixels() {
  local mode="$1" left top right bottom
  read -r left top right bottom <<<"$2"
  DISPLAY="$XVFB_DISPLAY" timeout 10 import -window root \
    -crop "$((right - left))x$((bottom - top))+$left+$top" -depth 8 rgb:- 2>/dev/null |
    python3 "$QMW260_ROOT/scripts/lib/screen_pixels.py" "$mode" "$((right - left))" \
      "$((bottom - top))"
}

# True when something is drawn on the screen inside the control's rectangle; a window that has
# just appeared is given a few seconds to paint.
dialog_shown() {
  local line="$1" deadline=$((SECONDS + 5)) verdict
  while :; do
    verdict="$(screen_pixels drawn "$(control_rect "$line")")"
    [[ "$verdict" == ok ]] && return 0
    ((SECONDS < deadline)) || break
    sleep 0.3
  done
  warn "the $(cut -f 1 <<<"$line") \"$(cut -f 2 <<<"$line")\" is not on the screen: $verdict"
  return 1
}
