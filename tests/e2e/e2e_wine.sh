# shellcheck shell=bash
# How the end-to-end tests start the program: the Linux one as it is, the Windows one
# (QMW260.exe) through Wine when QMW260_E2E_LAUNCHER names it. Sourced by e2e_lib.sh.
#
# Under Wine each test has the prefix's Wine processes (the server, the desktop process that
# bridges the clipboard to X) to itself, started on its own Xvfb server and ended with the test:
# the tests of one prefix take turns (CTest's RESOURCE_LOCK), and a new test ends whatever an
# earlier one, cut short, may have left.

LAUNCHER=()
# Whether Wine leaves the program's windows to a window manager (Y, its default: there is none,
# so nobody minimizes or maximizes them) or places, minimizes and maximizes them itself (N), as
# a test that minimizes a window wants. Set before e2e_begin; each test sets it anew.
WINE_MANAGED=Y

# The launcher's last word is the wine command (before it may come a wrapper of it).
under_wine() {
  [[ ${#LAUNCHER[@]} -gt 0 && "$(basename "${LAUNCHER[-1]}")" == wine* ]]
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
  "${LAUNCHER[@]}" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d "$WINE_MANAGED" /f \
    >"$SCRATCH/wine-reg.log" 2>&1 </dev/null ||
    fail "could not set up Wine's window management: $(cat "$SCRATCH/wine-reg.log")"
}

launcher_end() {
  if under_wine; then
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
  fi
}

# Where the client area lies in the window's frame, "dx dy". Without a window manager the Linux
# program has no frame at all; Wine keeps the frame's room that a window manager would draw in
# (a 4-pixel border and a caption of 19 at the metrics of a new prefix) and shows the client
# area inside it.
client_offset() {
  if under_wine; then
    printf '4 23\n'
  else
    printf '0 0\n'
  fi
}
