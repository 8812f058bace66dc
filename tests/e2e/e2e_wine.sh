# shellcheck shell=bash
# How the end-to-end tests start the program: the Linux one as it is, the Windows one
# (QMW260.exe) through Wine when QMW260_E2E_LAUNCHER names it. Sourced by e2e_lib.sh.
#
# Under Wine each test has the prefix's Wine processes (the server, the desktop process that
# bridges the clipboard to X) to itself, started on its own Xvfb server and ended with the test:
# the tests of one prefix take turns (CTest's RESOURCE_LOCK), and a new test ends whatever an
# earlier one, cut short, may have left.

# shellcheck source=../../scripts/lib/wine_desktop.sh
source "$QMW260_ROOT/scripts/lib/wine_desktop.sh"

LAUNCHER=()
# Whether Wine leaves the program's windows to a window manager (Y, its default: there is none,
# so nobody minimizes or maximizes them) or places, minimizes and maximizes them itself (N), as
# a test that minimizes a window wants. Set before e2e_begin; each test sets it anew.
WINE_MANAGED=Y
# The display's dots per inch (Windows' LogPixels: 96 at 100 %, 192 at 200 %), likewise.
WINE_DPI=96

# The launcher's last word is the wine command (before it may come a wrapper of it).
under_wine() {
  [[ ${#LAUNCHER[@]} -gt 0 && "${LAUNCHER[-1]##*/}" == wine* ]]
}

# The Wine prefix is made the first time, on the test's own display, and made anew when it no
# longer runs a program, as one made before 32-bit Wine was installed does not.
wine_prefix_ready() {
  if [[ -f "$WINEPREFIX/system.reg" ]]; then
    "${LAUNCHER[@]}" cmd /c exit >"$SCRATCH/wine-check.log" 2>&1 </dev/null && return 0
    printf '%s: the Wine prefix %s runs no program; making it anew\n' "$TEST_NAME" "$WINEPREFIX"
    launcher_end
    rm -rf "$WINEPREFIX"
  fi
  mkdir -p "$WINEPREFIX"
  "${LAUNCHER[@]}" wineboot --init >"$SCRATCH/wineboot.log" 2>&1 </dev/null ||
    { show_log "wineboot output" "$SCRATCH/wineboot.log"; return 1; }
  wineserver -w
}

launcher_begin() {
  read -r -a LAUNCHER <<<"${QMW260_E2E_LAUNCHER:-}"
  under_wine || return 0
  export WINEPREFIX="${WINEPREFIX:-$SCRATCH/wine}"
  # Mono and Gecko are not needed, and without them Wine does not offer to download them.
  export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES='mscoree,mshtml='
  launcher_end
  wine_prefix_ready || fail "Wine could not set up its prefix $WINEPREFIX"
  wine_desktop_registry "$WINE_DPI" Managed="$WINE_MANAGED" >"$SCRATCH/settings.reg"
  "${LAUNCHER[@]}" regedit /S "$SCRATCH/settings.reg" >"$SCRATCH/wine-reg.log" 2>&1 </dev/null ||
    fail "could not set up Wine's window management and DPI: $(cat "$SCRATCH/wine-reg.log")"
}

# How many device pixels make one pixel of the design: the DPI over 96 under Wine, Qt's scale
# factor (QT_SCALE_FACTOR, 1 when unset) for the Linux program.
display_scale() {
  if under_wine; then
    awk -v dpi="$WINE_DPI" 'BEGIN { print dpi / 96 }'
  else
    printf '%s\n' "${QT_SCALE_FACTOR:-1}"
  fi
}

launcher_end() {
  if under_wine; then
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  fi
}

# Where the client area lies in the window's frame, "dx dy". Without a window manager the Linux
# program has no frame at all; Wine keeps the frame's room that a window manager would draw in
# and shows the client area inside it (wine_client_offset).
client_offset() {
  if ! under_wine; then
    printf '0 0\n'
    return
  fi
  wine_client_offset "$WINE_DPI" ||
    fail "the frame of Wine's windows at $WINE_DPI dpi is not known here"
}

# What e2e_window_probe (a Windows program of the build) tells of the shown window with the
# given title: "controls" or "names", see window_probe.cpp. Its lines, without their CRs.
window_probe() {
  "${LAUNCHER[@]}" "$QMW260_E2E_WINDOW_PROBE" "$@" </dev/null 2>>"$SCRATCH/probe.log" | tr -d '\r'
}

# Checks on the screen that the window's buttons show their captions whole and its text box
# its lines (expect_controls_drawn), where e2e_window_probe finds them. The words given say
# when.
expect_window_controls_drawn() {
  local buttons="$SCRATCH/window-buttons" lines="$SCRATCH/window-text-lines"
  # The buttons' rectangles as "left top width height".
  window_probe controls "$CAPTION" | awk -F '\t' '$1 == "control" && $2 == "Button" && $5 == 1 {
      split($4, r, " "); print $3 "\t" r[1] " " r[2] " " r[3] - r[1] " " r[4] - r[2] }' \
    >"$buttons"
  window_probe lines "$CAPTION" >"$lines"
  [[ -s "$buttons" && -s "$lines" ]] || fail "the probe found no buttons or no text box"
  expect_controls_drawn "$1" "$buttons" "$lines"
}

# The parts of the shown box titled like the application that show something (box_parts in
# e2e_lib.sh), as e2e_window_probe finds them: its static texts and its buttons.
box_parts_from_probe() {
  local kind class text rect visible
  window_probe controls QMW260 >"$SCRATCH/box-controls" || return 1
  while IFS=$'\t' read -r kind class text rect visible; do
    [[ "$kind" == control && "$visible" == 1 && "$text" != "(none)" ]] || continue
    case "$class" in
      Button) printf 'button\t%s\t%s\n' "$text" "$rect" ;;
      Static) printf 'text\t%s\t%s\n' "$text" "$rect" ;;
    esac
  done <"$SCRATCH/box-controls"
}
