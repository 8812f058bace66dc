# shellcheck shell=bash
# Talking to an X display: a private Xvfb server, a window manager, finding, photographing and
# closing windows. Sourced, not run; needs common.sh (for the process helpers).

XVFB_PID=""
XVFB_DISPLAY=""
WM_PID=""

# True when $DISPLAY names an X server that answers.
x_display_usable() {
  [[ -n "${DISPLAY:-}" ]] && timeout 10 xdpyinfo >/dev/null 2>&1
}

# Starts Xvfb on a display number it picks itself (-displayfd), so that several can start at
# once without racing for a number. Sets XVFB_PID and XVFB_DISPLAY; the server's output goes
# to the log file given. setsid keeps the server out of the terminal's reach, so that Ctrl-C
# reaches only the script, which can then close the program before it stops the server.
# (Without job control a background child leads no process group, so setsid needs no fork
# and $! stays the server's process id.)
xvfb_start() {
  local log="$1" number_file number="" tries
  number_file="$(mktemp)"
  setsid Xvfb -displayfd 3 -screen 0 "${QMW260_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset \
    3>"$number_file" >"$log" 2>&1 </dev/null &
  XVFB_PID=$!
  # Xvfb writes the number only once it accepts connections.
  for ((tries = 0; tries < 150; tries++)); do
    number="$(head -n 1 "$number_file" 2>/dev/null || true)"
    if [[ "$number" =~ ^[0-9]+$ ]] || ! process_running "$XVFB_PID"; then
      break
    fi
    sleep 0.1
  done
  rm -f "$number_file"
  if [[ ! "$number" =~ ^[0-9]+$ ]]; then
    warn "Xvfb did not start; its output:"
    cat "$log" >&2 || true
    xvfb_stop
    return 1
  fi
  # shellcheck disable=SC2034  # read by the scripts that source this file
  XVFB_DISPLAY=":$number"
}

xvfb_stop() {
  if [[ -n "$XVFB_PID" ]]; then
    stop_process "$XVFB_PID"
    XVFB_PID=""
  fi
}

window_manager_managing() {
  timeout 10 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# Starts a small window manager (openbox) on $DISPLAY and waits until it manages the screen,
# which it announces on the root window (_NET_SUPPORTING_WM_CHECK). Sets WM_PID; its output
# goes to the log file given.
window_manager_start() {
  local log="$1"
  setsid openbox --sm-disable >"$log" 2>&1 </dev/null &
  WM_PID=$!
  wait_until_ready "$WM_PID" window_manager_managing && return 0
  warn "the window manager did not start; its output:"
  cat "$log" >&2 || true
  window_manager_stop
  return 1
}

window_manager_stop() {
  if [[ -n "$WM_PID" ]]; then
    stop_process "$WM_PID"
    WM_PID=""
  fi
}

# Prints the id of the first mapped window whose title matches the pattern (a regular
# expression), if there is one.
find_window() {
  timeout 10 xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1
}

# Waits up to the given seconds for the process to map a window whose title matches; prints
# its id. False on timeout or when the process ends first.
wait_for_window() {
  local pid="$1" pattern="$2" deadline=$((SECONDS + $3)) id
  while ((SECONDS < deadline)); do
    id="$(find_window "$pattern" || true)"
    if [[ -n "$id" ]]; then
      printf '%s\n' "$id"
      return 0
    fi
    process_running "$pid" || return 1
    sleep 0.2
  done
  return 1
}

# Prints "left top width height" of a window's client area, in screen coordinates.
window_geometry() {
  timeout 10 xwininfo -id "$1" | awk '
    /Absolute upper-left X:/ { x = $NF }
    /Absolute upper-left Y:/ { y = $NF }
    /^ *Width:/ { w = $NF }
    /^ *Height:/ { h = $NF }
    END { if (h == "") exit 1; print x, y, w, h }'
}

# Saves a picture of the window as PNG.
save_window_picture() {
  timeout 20 import -window "$1" "$2"
}

# Asks the window to close the way a window manager's close box does: a WM_DELETE_WINDOW
# client message. This works without a window manager, which xdotool and wmctrl cannot do
# (they destroy the window or kill its client instead).
send_close_request() {
  timeout 10 python3 - "$1" <<'PY'
import ctypes
import sys

window = int(sys.argv[1], 0)
xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XInternAtom.restype = ctypes.c_ulong
xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                            ctypes.c_void_p]
xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


CLIENT_MESSAGE = 33
display = xlib.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
event = XEvent()
event.xclient.type = CLIENT_MESSAGE
event.xclient.window = window
event.xclient.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
event.xclient.data[1] = 0  # CurrentTime
if not xlib.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
    sys.exit("the close request could not be sent")
xlib.XSync(display, 0)
xlib.XCloseDisplay(display)
PY
}
