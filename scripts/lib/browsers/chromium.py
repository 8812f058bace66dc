"""Debian's Chromium, headless, driven through its DevTools protocol on a WebSocket: input
through Input.dispatchMouseEvent, dispatchKeyEvent and dispatchTouchEvent, as a user's.

The program is the one QMW260_CHROMIUM names, or chromium on the PATH.
"""

import base64
import contextlib
import itertools
import json
import os
import time

from .browser import Browser, Keys, ScriptError
from .local import find_program, written
from .wire import MessageSocket

PROGRAM = ("QMW260_CHROMIUM", ("chromium", "chromium-browser"))

# W3C key value: DOM key, code, Windows key code, the text it types, and its location.
NAMED_KEYS = {
    Keys.BACKSPACE: ("Backspace", "Backspace", 8, "", 0),
    Keys.TAB: ("Tab", "Tab", 9, "", 0),
    Keys.RETURN: ("Enter", "Enter", 13, "\r", 0),
    Keys.ENTER: ("Enter", "NumpadEnter", 13, "\r", 3),
    Keys.SHIFT: ("Shift", "ShiftLeft", 16, "", 1),
    Keys.CONTROL: ("Control", "ControlLeft", 17, "", 1),
    Keys.ALT: ("Alt", "AltLeft", 18, "", 1),
    Keys.ESCAPE: ("Escape", "Escape", 27, "", 0),
    Keys.SPACE: (" ", "Space", 32, " ", 0),
    Keys.END: ("End", "End", 35, "", 0),
    Keys.HOME: ("Home", "Home", 36, "", 0),
    Keys.LEFT: ("ArrowLeft", "ArrowLeft", 37, "", 0),
    Keys.UP: ("ArrowUp", "ArrowUp", 38, "", 0),
    Keys.RIGHT: ("ArrowRight", "ArrowRight", 39, "", 0),
    Keys.DOWN: ("ArrowDown", "ArrowDown", 40, "", 0),
    Keys.DELETE: ("Delete", "Delete", 46, "", 0),
}
MODIFIER_BITS = {"Alt": 1, "Control": 2, "Meta": 4, "Shift": 8}


def key_event(value):
    """The key event's fields for a W3C key value: a named key or a character."""
    if value in NAMED_KEYS:
        key, code, key_code, text, location = NAMED_KEYS[value]
    else:
        key, text, location = value, value, 0
        upper = value.upper()
        code = (f"Key{upper}" if upper.isascii() and upper.isalpha() else
                f"Digit{value}" if value.isdigit() else "")
        key_code = ord(upper) if upper.isascii() and upper.isalnum() else 0
    return {"key": key, "code": code, "windowsVirtualKeyCode": key_code, "text": text,
            "location": location}


class Chromium(Browser):
    name = "chromium"

    PROGRAMS = (PROGRAM,)

    def launch(self, scale, text_size, seconds):
        profile = self.run.path("profile")
        os.makedirs(os.path.join(profile, "Default"))
        with open(os.path.join(profile, "Default", "Preferences"), "w") as f:
            json.dump({"webkit": {"webprefs": {"default_font_size": text_size}}}, f)
        flags = ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-sync",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-quic", "--window-size=1280,800", f"--user-data-dir={profile}",
                 f"--force-device-scale-factor={scale}", "--remote-debugging-port=0"]
        # Chromium does not start as root without this, which turns off its own protection.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            flags.append("--no-sandbox")
        self.run.start([find_program(*PROGRAM), *flags, "about:blank"])
        port_file = os.path.join(profile, "DevToolsActivePort")
        port, path = self.run.wait_for(lambda: written(port_file, port_and_path),
                                       "DevToolsActivePort", seconds)
        self.socket = MessageSocket(f"ws://127.0.0.1:{port}{path}", seconds)
        self.loads = 0
        self.socket.on("Page.loadEventFired", lambda _: setattr(self, "loads", self.loads + 1))
        self.socket.on("Runtime.consoleAPICalled", self.note_console)
        self.socket.on("Log.entryAdded", lambda p: self.log_lines.append(p["entry"]["text"]))
        self.attach(next(t["targetId"] for t in self.socket.call("Target.getTargets")["targetInfos"]
                         if t["type"] == "page"))
        self.modifiers = 0  # the bits of the modifier keys held down
        self.mouse, self.mouse_held = (0, 0), False
        self.finger, self.finger_down = (0, 0), False

    def attach(self, target):
        """Drives the page of the target from now on."""
        self.session = self.socket.call("Target.attachToTarget", {
            "targetId": target, "flatten": True})["sessionId"]
        for domain in ("Page", "Runtime", "Log"):
            self.page(f"{domain}.enable")

    @contextlib.contextmanager
    def new_tab(self):
        """Drives a new empty tab within the block, then closes it and goes back to the tab
        before: the new tab's pages run in a renderer of their own, started afresh."""
        before = self.session
        target = self.socket.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.attach(target)
        try:
            yield
        finally:
            self.socket.call("Target.closeTarget", {"targetId": target})
            self.session = before

    def page(self, method, params=None):
        return self.socket.call(method, params, sessionId=self.session)

    def note_console(self, params):
        self.log_lines.append(" ".join(str(a.get("value", a.get("description", "")))
                                       for a in params["args"]))

    def navigate(self, url):
        self.after_load(lambda: self.page("Page.navigate", {"url": url}))

    def reload(self):
        self.after_load(lambda: self.page("Page.reload"))

    def after_load(self, go):
        loads = self.loads
        error = go().get("errorText")
        if error:
            raise RuntimeError(f"the page did not load: {error}")
        self.socket.pump_until(lambda: self.loads > loads, "the page's load event")

    def evaluate(self, expression):
        answer = self.page("Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                                "returnByValue": True})
        if "exceptionDetails" in answer:
            details = answer["exceptionDetails"]
            raise ScriptError(details.get("exception", {}).get("description", details["text"]))
        return answer["result"]["value"]

    def perform(self, *sources):
        for tick in itertools.zip_longest(*(s["actions"] for s in sources)):
            for source, action in zip(sources, tick):
                if action:
                    self.dispatch(source, action)

    def dispatch(self, source, action):
        kind = action["type"]
        if kind == "pause":
            time.sleep(action.get("duration", 0) / 1000)
        elif source["type"] == "key":
            self.dispatch_key(kind, action["value"])
        elif source["parameters"]["pointerType"] == "touch":
            self.dispatch_touch(kind, action)
        else:
            self.dispatch_mouse(kind, action)

    def dispatch_key(self, kind, value):
        event = key_event(value)
        bit = MODIFIER_BITS.get(event["key"], 0)
        if kind == "keyDown":
            self.modifiers |= bit
        # A key with Control or Alt held is a shortcut, which types nothing.
        if kind == "keyUp" or self.modifiers & ~MODIFIER_BITS["Shift"]:
            event["text"] = ""
        self.page("Input.dispatchKeyEvent", {
            **event, "modifiers": self.modifiers, "unmodifiedText": event["text"],
            "type": "keyUp" if kind == "keyUp" else "keyDown" if event["text"] else "rawKeyDown"})
        if kind == "keyUp":
            self.modifiers &= ~bit

    def dispatch_mouse(self, kind, action):
        if kind == "pointerMove":
            self.mouse = (action["x"], action["y"])
        x, y = self.mouse
        event = {"pointerMove": "mouseMoved", "pointerDown": "mousePressed",
                 "pointerUp": "mouseReleased"}[kind]
        held = kind == "pointerDown" or (kind == "pointerMove" and self.mouse_held)
        self.mouse_held = held
        self.page("Input.dispatchMouseEvent", {
            "type": event, "x": x, "y": y, "modifiers": self.modifiers,
            "button": "left" if kind != "pointerMove" or held else "none",
            "buttons": 1 if held else 0, "clickCount": 0 if kind == "pointerMove" else 1})

    def dispatch_touch(self, kind, action):
        if kind == "pointerMove":
            self.finger = (action["x"], action["y"])
            if not self.finger_down:
                return
        self.finger_down = kind != "pointerUp"
        x, y = self.finger
        event = {"pointerDown": "touchStart", "pointerMove": "touchMove",
                 "pointerUp": "touchEnd"}[kind]
        self.page("Input.dispatchTouchEvent", {
            "type": event, "modifiers": self.modifiers,
            "touchPoints": [] if kind == "pointerUp" else [{"x": x, "y": y}]})

    def viewport_png(self):
        return base64.b64decode(self.page("Page.captureScreenshot", {"format": "png"})["data"])

    def set_viewport(self, width, height, scale=1, touch=False):
        self.page("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": scale, "mobile": touch})
        self.page("Emulation.setTouchEmulationEnabled", {"enabled": touch, "maxTouchPoints": 5})

    def allow_clipboard(self, origin, allowed):
        for name in ("clipboard-read", "clipboard-write"):
            self.socket.call("Browser.setPermission", {
                "origin": origin, "permission": {"name": name},
                "setting": "granted" if allowed else "denied"})

    def add_page_script(self, script):
        return self.page("Page.addScriptToEvaluateOnNewDocument", {"source": script})

    def remove_page_script(self, added):
        self.page("Page.removeScriptToEvaluateOnNewDocument", added)

    def script_seconds(self):
        self.page("Performance.enable")
        metrics = self.page("Performance.getMetrics")["metrics"]
        return next(m["value"] for m in metrics if m["name"] == "ScriptDuration")

    def accessible(self, element):
        found = self.page("Runtime.evaluate", {"expression": f"__qmwKept[{element.handle}]"})
        node = self.page("Accessibility.getPartialAXTree", {
            "objectId": found["result"]["objectId"], "fetchRelatives": False})["nodes"][0]
        value = lambda key: node.get(key, {}).get("value", "")
        return value("role"), value("name"), value("description")

    def quit(self):
        self.socket.call("Browser.close")
        self.socket.close()


def port_and_path(text):
    """The DevTools port and the browser's path on it, from DevToolsActivePort."""
    words = text.split()
    return words if len(words) == 2 else None
