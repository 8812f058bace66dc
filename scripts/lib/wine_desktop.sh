# shellcheck shell=bash
# Wine's desktop as the scripts that show the Windows program set it up (the end-to-end tests,
# scripts/screenshot and scripts/bench): the display's dots per inch, Windows' LogPixels (96 at
# 100 %, 192 at 200 %), and where Wine then puts a window's client area inside the frame it
# keeps for it. Sourced, not run.

# Where the client area lies in a window's frame at the DPI, "dx dy": the room of a border and
# a caption (at 96 dpi a 4-pixel border and a caption of 19, at the metrics of a new prefix),
# which grow with the DPI. False for a DPI not known here.
wine_client_offset() {
  case "$1" in
    96) printf '4 23\n' ;;
    120) printf '4 28\n' ;;
    144) printf '5 33\n' ;;
    192) printf '5 42\n' ;;
    *) return 1 ;;
  esac
}

# Prints a file for Wine's registry editor (wine regedit /S FILE) that sets the display's DPI
# and, for Wine's X11 driver, the values given as NAME=VALUE (Managed=Y, Decorated=N, ...): all
# of it in one start of Wine.
wine_desktop_registry() {
  local dpi="$1" setting
  shift
  printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"LogPixels"=dword:%08x\n' "$dpi"
  if [[ $# -gt 0 ]]; then
    printf '\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\n'
    for setting in "$@"; do
      printf '"%s"="%s"\n' "${setting%%=*}" "${setting#*=}"
    done
  fi
}
