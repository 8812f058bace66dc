"""What every engine's browser does for its callers, on top of the few things each engine does
its own way (the methods that raise NotImplementedError).

Input is real: clicks, taps, drags and keys are W3C WebDriver action sequences, which WebDriver
BiDi and WebDriver take as they are and the DevTools protocol turns into its own input events;
the browser dispatches them as it does a user's. Scripts run as the page's own, their value
comes back as JSON, and the page's elements travel both ways as handles kept in the page.
"""

import contextlib
import io
import json
import math
import unittest

from PIL import Image

from .local import Run, missing_programs


class Unsupported(unittest.SkipTest):
    """What an engine cannot do, with the reason; a test that needs it is skipped."""

    def __init__(self, engine, what, reason):
        super().__init__(f"{engine} cannot {what}: {reason}")


class ScriptError(RuntimeError):
    """A script of the caller's threw in the page."""


class NoSuchElement(LookupError):
    pass


class ClickIntercepted(RuntimeError):
    """Another element lies where a click on the element would land."""


class By:
    """How find_element finds an element; the names WebDriver gives them."""
    CSS_SELECTOR = "css selector"
    ID = "id"
    XPATH = "xpath"


class Keys:
    """Keys that are no characters, as WebDriver numbers them."""
    BACKSPACE = "\ue003"
    TAB = "\ue004"
    RETURN = "\ue006"
    ENTER = "\ue007"  # the keypad's
    SHIFT = "\ue008"
    CONTROL = "\ue009"
    ALT = "\ue00a"
    ESCAPE = "\ue00c"
    SPACE = "\ue00d"
    END = "\ue010"
    HOME = "\ue011"
    LEFT = "\ue012"
    UP = "\ue013"
    RIGHT = "\ue014"
    DOWN = "\ue015"
    DELETE = "\ue017"


# Runs the caller's function body with its arguments in the page and gives back its value as
# JSON; a promise is waited for. Elements are handles into a list kept in the page.
SCRIPT_FRAME = """(async () => {
  const kept = window.__qmwKept || (window.__qmwKept = []);
  const args = JSON.parse(%s, (k, v) =>
    v && typeof v === 'object' && '__qmwElement' in v ? kept[v.__qmwElement] : v);
  const value = await (function () { %s }).apply(window, args);
  return JSON.stringify(value === undefined ? null : value, (k, v) =>
    v instanceof Element ? {__qmwElement: kept.push(v) - 1} : v);
})()"""

FIND = {
    By.CSS_SELECTOR: "return arguments[0].querySelector(arguments[1]);",
    By.ID: "return arguments[0].querySelector('#' + CSS.escape(arguments[1]));",
    By.XPATH: "return document.evaluate(arguments[1], arguments[0], null,"
              " XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;",
}

# The middle of the element in the viewport, scrolled into view where it is outside, and what
# a click there would hit instead of the element, or null.
CLICK_POINT = """const e = arguments[0];
let r = e.getBoundingClientRect();
if (r.bottom < 0 || r.right < 0 || r.top > innerHeight || r.left > innerWidth) {
  e.scrollIntoView({block: 'center', inline: 'center'});
  r = e.getBoundingClientRect();
}
const x = Math.floor(r.left + r.width / 2), y = Math.floor(r.top + r.height / 2);
const hit = document.elementFromPoint(x, y);
return [x, y, hit && (hit === e || e.contains(hit)) ? null :
        hit ? hit.outerHTML.slice(0, 200) : 'nothing'];"""


def device_pixels_of(image, ratio, rect, snapped=False):
    """The part of a picture of the viewport (ratio device pixels to a CSS pixel) that shows the
    rectangle (left, top, width, height in CSS pixels): every device pixel it touches, or where
    snapped, those within its edges moved to the nearest device pixel, as a browser places an
    image whose edges lie between device pixels."""
    left, top, width, height = rect
    nearest = lambda v: math.floor(v + 0.5)
    low, high = (nearest, nearest) if snapped else (math.floor, math.ceil)
    return image.crop((low(left * ratio), low(top * ratio),
                       high((left + width) * ratio), high((top + height) * ratio)))


def pointer_move(x, y):
    return {"type": "pointerMove", "x": int(x), "y": int(y), "origin": "viewport",
            "duration": 0}


def pointer(kind, actions):
    return {"type": "pointer", "id": kind, "parameters": {"pointerType": kind},
            "actions": actions}


def pressed_pointer(kind, *points):
    """A pointer (mouse or touch) that goes down at the first point, through the others and up
    at the last."""
    first, *rest = points
    actions = [pointer_move(*first), {"type": "pointerDown", "button": 0}]
    actions += [pointer_move(*point) for point in rest]
    actions.append({"type": "pointerUp", "button": 0})
    return pointer(kind, actions)


def keyboard(keys, held=()):
    """Each key pressed and released in turn, while the held keys stay down. A line break is
    the Return key, as a user types it."""
    presses = []
    for key in "".join(keys).replace("\n", Keys.RETURN):
        presses += [{"type": "keyDown", "value": key}, {"type": "keyUp", "value": key}]
    return {"type": "key", "id": "keyboard", "actions":
            [{"type": "keyDown", "value": k} for k in held] + presses +
            [{"type": "keyUp", "value": k} for k in reversed(held)]}


class Browser:
    """One browser with one page, started with a new profile of its own."""

    name = "browser"
    PROGRAMS = ()  # what it runs: each the environment variable that may name it, and names

    @classmethod
    def missing(cls):
        """What of its programs cannot be found, as a sentence; None when all are there."""
        return missing_programs(*cls.PROGRAMS)

    def __init__(self, scale=1, text_size=16, seconds=20):
        self.log_lines = []
        self.unzoomed = None  # the viewport's width, height and ratio before the first zoom
        self.run = Run(self.name)
        try:
            self.launch(scale, text_size, seconds)
        except BaseException:
            self.run.close()
            raise

    def close(self):
        try:
            self.quit()
        except Exception:  # gone already; the run ends what is left
            pass
        self.run.close()

    # --- what each engine does its own way --------------------------------------------------

    def launch(self, scale, text_size, seconds):
        """Starts the browser, in the run's directory, and connects to it."""
        raise NotImplementedError

    def quit(self):
        raise NotImplementedError

    def navigate(self, url):
        """Loads the URL and waits for its load event."""
        raise NotImplementedError

    def reload(self):
        raise NotImplementedError

    def evaluate(self, expression):
        """The string that the expression (a promise of one) gives in the page."""
        raise NotImplementedError

    def perform(self, *sources):
        """Performs W3C action sequences, one per input source."""
        raise NotImplementedError

    def viewport_png(self):
        raise NotImplementedError

    def set_viewport(self, width, height, scale=1, touch=False):
        """The viewport's size in CSS pixels, the device pixel ratio, and whether the screen is
        a touch screen (a phone's)."""
        raise NotImplementedError

    def allow_clipboard(self, origin, allowed):
        """Whether the origin's pages may read and write the clipboard."""
        raise NotImplementedError

    def unsupported(self, what, reason):
        return Unsupported(self.name, what, reason)

    # --- shared by all ----------------------------------------------------------------------

    def script(self, body, *args):
        """Runs the function body with the arguments (in arguments[]) and returns its value;
        elements go both ways as Element."""
        wire = json.dumps(args, default=lambda e: {"__qmwElement": e.handle})
        value = json.loads(self.evaluate(SCRIPT_FRAME % (json.dumps(wire), body)))
        return self.elements_in(value)

    def elements_in(self, value):
        if isinstance(value, list):
            return [self.elements_in(v) for v in value]
        if isinstance(value, dict):
            if set(value) == {"__qmwElement"}:
                return Element(self, value["__qmwElement"])
            return {k: self.elements_in(v) for k, v in value.items()}
        return value

    def find_element(self, by, value, root=None):
        found = self.script(FIND[by], root or self.script("return document.documentElement"),
                            value)
        if found is None:
            raise NoSuchElement(f"no element for {by} {value!r}")
        return found

    def centre(self, element):
        return tuple(self.script(CLICK_POINT, element)[:2])

    def click(self, element):
        """Clicks the middle of the element with the mouse, as chromedriver and geckodriver do,
        refusing where another element would take the click."""
        self.click_at(*self.unobstructed_centre(element))

    def tap(self, element):
        """Taps the middle of the element with a finger, refusing as click does."""
        self.tap_at(*self.unobstructed_centre(element))

    def unobstructed_centre(self, element):
        x, y, instead = self.script(CLICK_POINT, element)
        if instead:
            raise ClickIntercepted(f"the click at ({x}, {y}) would land on {instead}")
        return x, y

    def click_at(self, x, y):
        self.perform(pressed_pointer("mouse", (x, y)))

    def drag_through(self, *points):
        self.perform(pressed_pointer("mouse", *points))

    def move_mouse_to(self, x, y):
        self.perform(pointer("mouse", [pointer_move(x, y)]))

    def tap_at(self, x, y):
        self.perform(pressed_pointer("touch", (x, y)))

    def drag_finger_through(self, *points):
        self.perform(pressed_pointer("touch", *points))

    def keys(self, *keys):
        self.perform(keyboard(keys))

    def keys_with(self, modifier, *keys):
        self.perform(keyboard(keys, held=[modifier]))

    def zoom(self, factor):
        """Zooms the page as the browser's own zoom does, from the viewport that it had at the
        first zoom: as many times fewer CSS pixels across, each as many times more device
        pixels."""
        if self.unzoomed is None:
            self.unzoomed = self.script("return [innerWidth, innerHeight, devicePixelRatio]")
        width, height, scale = self.unzoomed
        self.set_viewport(round(width / factor), round(height / factor), scale * factor)

    def screen(self):
        """The viewport as shown, a PIL image in device pixels, and how many of them it has to
        a CSS pixel."""
        image = Image.open(io.BytesIO(self.viewport_png())).convert("RGB")
        return image, image.width / self.script("return innerWidth")

    def screenshot(self, rect=None):
        """The viewport as shown, or the rectangle of it (left, top, width, height in CSS
        pixels): (width, height, RGB bytes) in device pixels."""
        image, ratio = self.screen()
        if rect:
            image = device_pixels_of(image, ratio, rect)
        return image.width, image.height, image.tobytes()

    def logs(self):
        """What the page and the browser logged since the last call, line by line."""
        self.evaluate("''")  # a round trip through the page, behind all it logged before
        lines, self.log_lines = self.log_lines, []
        return lines

    # --- what only some engines tell or do ---------------------------------------------------

    @contextlib.contextmanager
    def before_each_page(self, script):
        """Runs the script in every page loaded meanwhile, before the page's own scripts."""
        added = self.add_page_script(script)
        try:
            yield
        finally:
            self.remove_page_script(added)

    def add_page_script(self, script):
        """Starts running the script in every page before its own; returns what
        remove_page_script takes."""
        raise self.unsupported("run a script of its own before a page's",
                               "its protocol has no such command")

    def remove_page_script(self, added):
        raise NotImplementedError

    def script_seconds(self):
        """How long the page has run its scripts so far, in seconds."""
        raise self.unsupported("tell how long the page's scripts have run",
                               "its protocol keeps no such count")

    def accessible(self, element):
        """The role, name and description that assistive technology is given for the element."""
        raise self.unsupported("tell what assistive technology is given",
                               "its protocol gives no accessibility tree")


class Element:
    """An element of the page, as a handle kept in the page until it is left."""

    def __init__(self, browser, handle):
        self.browser = browser
        self.handle = handle

    def find_element(self, by, value):
        return self.browser.find_element(by, value, root=self)

    @property
    def text(self):
        return self.browser.script("return arguments[0].innerText", self)

    def click(self):
        self.browser.click(self)

    def tap(self):
        self.browser.tap(self)

    def send_keys(self, *keys):
        """Types into the element, focused first with the caret at the end unless it already
        has the focus."""
        self.browser.script(
            "const e = arguments[0]; if (document.activeElement === e) return;"
            "e.focus(); if (e instanceof HTMLTextAreaElement || e instanceof HTMLInputElement)"
            " try { e.selectionStart = e.selectionEnd = e.value.length; } catch (_) {}", self)
        self.browser.keys(*keys)
