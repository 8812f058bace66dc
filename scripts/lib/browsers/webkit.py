"""WebKitGTK, the engine of Safari: webkit2gtk-driver's WebKitWebDriver with the MiniBrowser
that Debian installs beside the library, on a private X server (Xvfb) of its own. Input is
WebDriver's actions, which WebKit turns into the window system's events.

The programs are those that QMW260_WEBKITWEBDRIVER, QMW260_MINIBROWSER and QMW260_XVFB name,
or WebKitWebDriver and Xvfb on the PATH and MiniBrowser where Debian puts it.
"""

import base64
import glob
import json
import os
import urllib.error
import urllib.request

from .browser import Browser, ScriptError
from .local import find_program, free_port

DRIVER = ("QMW260_WEBKITWEBDRIVER", ("WebKitWebDriver",))
XVFB = ("QMW260_XVFB", ("Xvfb",))
MINIBROWSER = ("QMW260_MINIBROWSER",
               tuple(sorted(glob.glob("/usr/lib/*/webkit2gtk-4.*/MiniBrowser"), reverse=True)))
WINDOW = (1280, 800)


class WebKit(Browser):
    name = "webkit"
    PROGRAMS = (DRIVER, MINIBROWSER, XVFB)

    def launch(self, scale, text_size, seconds):
        if scale != int(scale):
            raise self.unsupported(f"show a device pixel ratio of {scale}",
                                   "GTK scales a window by whole numbers only")
        self.seconds = seconds
        self.display = display = self.start_x_server(scale)
        settings = self.run.path("minibrowser.ini")
        with open(settings, "w") as f:
            f.write(f"[websettings]\ndefault-font-size={text_size}\n"
                    "javascript-can-access-clipboard=true\n")
        port = free_port()
        self.address = f"http://127.0.0.1:{port}"
        env = {"DISPLAY": display, "GDK_SCALE": str(int(scale)), "NO_AT_BRIDGE": "1"}
        self.run.start([find_program(*DRIVER), f"--port={port}"], env=env)
        self.run.wait_for(self.driver_ready, "WebKitWebDriver", seconds)
        self.session = self.request("POST", "session", {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": find_program(*MINIBROWSER),
                                         "args": ["--automation", "-C", settings]}}}}
                                    )["sessionId"]
        self.command("POST", "window/rect", dict(zip(("width", "height"), WINDOW)))

    def start_x_server(self, scale):
        """A display of our own, as large as the window at the scale, with room to spare."""
        read, write = os.pipe()
        width, height = (int(scale * (side + 200)) for side in WINDOW)
        self.run.start([find_program(*XVFB), "-displayfd", str(write), "-nolisten", "tcp",
                        "-screen", "0", f"{width}x{height}x24"], pass_fds=(write,))
        os.close(write)
        with os.fdopen(read) as numbers:
            number = numbers.readline().strip()
        if not number:
            raise RuntimeError(f"Xvfb did not start\n{self.run.logs()}")
        return f":{number}"

    def driver_ready(self):
        try:
            with urllib.request.urlopen(f"{self.address}/status", timeout=1) as answer:
                return json.load(answer)["value"]["ready"]
        except (OSError, ValueError, KeyError):
            return False

    def command(self, method, path, body=None):
        """A WebDriver command of the session, and its value."""
        return self.request(method, f"session/{self.session}/{path}".rstrip("/"), body)

    def request(self, method, path, body=None):
        request = urllib.request.Request(
            f"{self.address}/{path}", method=method, headers={"Content-Type": "application/json"},
            data=None if body is None else json.dumps(body).encode())
        try:
            with urllib.request.urlopen(request, timeout=self.seconds) as answer:
                return json.load(answer)["value"]
        except urllib.error.HTTPError as refusal:
            value = json.load(refusal)["value"]
            if value.get("error") == "javascript error":
                raise ScriptError(value.get("message")) from None
            raise RuntimeError(f"WebDriver {method} {path}: {value.get('error')}: "
                               f"{value.get('message')}{self.page_lost()}") from None

    def page_lost(self):
        """Where the session has lost its page, a sentence that says so, with the browser's
        log: WebKit ends a page's web process that crashes or stops answering, and the driver's
        first answer after that is a script result that it cannot parse."""
        if not getattr(self, "session", None):
            return ""
        try:
            with urllib.request.urlopen(f"{self.address}/session/{self.session}/url",
                                        timeout=self.seconds):
                return ""
        except urllib.error.HTTPError as refusal:
            if json.load(refusal)["value"].get("error") != "invalid session id":
                return ""
        except OSError:
            pass
        return ("\nThe page is lost: its web process crashed or stopped answering\n"
                f"{self.run.logs()}")

    def navigate(self, url):
        self.command("POST", "url", {"url": url})

    def reload(self):
        self.command("POST", "refresh", {})

    def evaluate(self, expression):
        return self.command("POST", "execute/sync", {"script": f"return {expression};",
                                                     "args": []})

    def perform(self, *sources):
        self.command("POST", "actions", {"actions": list(sources)})

    def viewport_png(self):
        return base64.b64decode(self.command("GET", "screenshot"))

    def set_viewport(self, width, height, scale=1, touch=False):
        if scale != self.script("return devicePixelRatio"):
            raise self.unsupported("change the device pixel ratio of a running browser",
                                   "GTK takes its scale from the environment at start")
        if touch:
            raise self.unsupported("emulate a touch screen", "WebKitGTK has no such setting")
        inner = self.script("return [innerWidth, innerHeight]")
        outer = self.command("GET", "window/rect")
        self.command("POST", "window/rect", {"width": outer["width"] + width - inner[0],
                                             "height": outer["height"] + height - inner[1]})
        reached = self.script("return [innerWidth, innerHeight]")
        if reached != [width, height]:
            raise self.unsupported(f"show a viewport of {width} x {height}",
                                   f"the MiniBrowser's window gives {reached[0]} x {reached[1]}"
                                   " at the least")

    def tap_at(self, x, y):
        raise self.unsupported("tap with a finger",
                               "WebKitWebDriver turns a touch into the mouse's events")

    def drag_finger_through(self, *points):
        raise self.unsupported("drag with a finger",
                               "WebKitWebDriver turns a touch into the mouse's events")

    def allow_clipboard(self, origin, allowed):
        if not allowed:
            raise self.unsupported("refuse the clipboard to a page",
                                   "WebKitWebDriver has no permission settings")

    def logs(self):
        raise self.unsupported("read the page's console",
                               "WebKitWebDriver passes it on to nothing outside")

    def quit(self):
        self.command("DELETE", "")
