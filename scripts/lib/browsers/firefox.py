"""Debian's Firefox ESR, headless, driven through the WebDriver BiDi that it serves itself with
--remote-debugging-port: nothing else to install. Input is BiDi's input.performActions, which
Firefox dispatches as a user's.

The program is the one QMW260_FIREFOX names, or firefox-esr (or firefox) on the PATH.
"""

import base64
import json
import os

from .browser import Browser, ScriptError
from .local import find_program, written
from .wire import MessageSocket

PROGRAM = ("QMW260_FIREFOX", ("firefox-esr", "firefox"))


def preferences(text_size):
    return {
        # The default text size that a user may choose, for the pages of every language.
        "font.size.variable.x-western": text_size,
        "font.size.variable.x-unicode": text_size,
        # The asynchronous clipboard without the paste menu a user would click.
        "dom.events.testing.asyncClipboard": True,
        # Touch events, which a desktop without a touch screen leaves out.
        "dom.w3c_touch_events.enabled": 1,
        # Nothing of its own on the network, which is closed here.
        "app.normandy.enabled": False,
        "app.update.disabledForTesting": True,
        "browser.region.network.url": "",
        "datareporting.policy.dataSubmissionEnabled": False,
        "network.connectivity-service.enabled": False,
        "services.settings.server": "data:,",
    }


class Firefox(Browser):
    name = "firefox"

    PROGRAMS = (PROGRAM,)

    def launch(self, scale, text_size, seconds):
        profile = self.run.path("profile")
        os.mkdir(profile)
        with open(os.path.join(profile, "user.js"), "w") as f:
            for name, value in preferences(text_size).items():
                f.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        self.run.start([find_program(*PROGRAM), "--headless", "--no-remote", "--profile",
                        profile, "--remote-debugging-port=0", "about:blank"])
        server_file = os.path.join(profile, "WebDriverBiDiServer.json")
        server = self.run.wait_for(lambda: written(server_file, json.loads), "WebDriver BiDi",
                                   seconds)
        self.socket = MessageSocket(f"ws://{server['ws_host']}:{server['ws_port']}/session",
                                    seconds)
        self.socket.call("session.new", {"capabilities": {}})
        # A window of our own: the one Firefox opens at its start never has the focus when
        # headless, and without it keys press no button.
        first = self.socket.call("browsingContext.getTree")["contexts"][0]["context"]
        self.context = self.socket.call("browsingContext.create", {"type": "window"})["context"]
        self.socket.call("browsingContext.close", {"context": first})
        window = self.socket.call("browsingContext.getTree")["contexts"][0]["clientWindow"]
        self.socket.call("browser.setClientWindowState", {
            "clientWindow": window, "state": "normal", "width": 1280, "height": 800})
        self.socket.on("log.entryAdded", lambda p: self.log_lines.append(p["text"]))
        self.socket.call("session.subscribe", {"events": ["log.entryAdded"]})
        if scale != 1:
            self.set_viewport(*self.viewport_size(), scale)

    def viewport_size(self):
        return self.script("return [innerWidth, innerHeight]")

    def navigate(self, url):
        self.socket.call("browsingContext.navigate", {"context": self.context, "url": url,
                                                      "wait": "complete"})

    def reload(self):
        self.socket.call("browsingContext.reload", {"context": self.context, "wait": "complete"})

    def evaluate(self, expression):
        answer = self.socket.call("script.evaluate", {
            "expression": expression, "target": {"context": self.context},
            "awaitPromise": True})
        if answer["type"] == "exception":
            raise ScriptError(answer["exceptionDetails"]["text"])
        return answer["result"]["value"]

    def perform(self, *sources):
        self.socket.call("input.performActions", {"context": self.context,
                                                  "actions": list(sources)})

    def viewport_png(self):
        return base64.b64decode(self.socket.call("browsingContext.captureScreenshot", {
            "context": self.context})["data"])

    def set_viewport(self, width, height, scale=1, touch=False):
        # Touch events are on from the start; a touch screen needs nothing more here.
        self.socket.call("browsingContext.setViewport", {
            "context": self.context, "viewport": {"width": width, "height": height},
            "devicePixelRatio": scale})

    def allow_clipboard(self, origin, allowed):
        if not allowed:
            raise self.unsupported("refuse the clipboard to a page",
                                   "only a setting at its start does that, for every page")

    def add_page_script(self, script):
        return self.socket.call("script.addPreloadScript", {
            "functionDeclaration": f"() => {{ {script} }}", "contexts": [self.context]})

    def remove_page_script(self, added):
        self.socket.call("script.removePreloadScript", added)

    def quit(self):
        self.socket.call("browser.close")
        self.socket.close()
