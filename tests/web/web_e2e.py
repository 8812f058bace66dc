"""Shared by the browser tests: QMW260's page served on 127.0.0.1, a real browser of one engine
(Chromium, Firefox or WebKit, scripts/lib/browsers) driven through its own protocol, and what a
test reads off the page.

Every test script runs one browser with a profile of its own; every test opens the page afresh
with an empty settings store unless it says otherwise. Clicks, taps and keys are real input
events of the browser; what an engine cannot do skips the test that needs it, saying why. The
window's design (its caption, the buttons' places in tab order) comes from
scripts/lib/window_design.sh, the table the desktop tests drive; what the drawing area must
show comes from e2e_expected_surface of a native build.

    test_x.py --engine chromium|firefox|webkit --site DIR --expected-surface PROGRAM
              [unittest options]
"""

import argparse
import base64
import functools
import math
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

from PIL import Image, ImageChops

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts", "lib"))
import browsers  # noqa: E402  (found through the path just set)
from browsers import By, ClickIntercepted, Keys  # noqa: E402,F401  (for the tests)
WAIT_SECONDS = 20

ARGS = None  # the command line: --engine, --site, --expected-surface, --online-url


def read_design():
    """The caption, the settings file's name, the buttons' rectangles by name in tab order and
    the drawing area's default place and size, from the desktop tests' table."""
    with open(os.path.join(ROOT, "scripts", "lib", "window_design.sh"), encoding="utf-8") as f:
        text = f.read()
    value = lambda name: re.search(rf'^readonly {name}="([^"]*)"', text, re.M).group(1)
    buttons = {name: tuple(int(v) for v in rect.split())
               for name, rect in re.findall(r'^\s*\[(\w+)\]="([\d ]+)"', text, re.M)}
    area = {k: int(v) for k, v in re.findall(r"(AREA_\w+)=(\d+)", text)}
    return value("CAPTION"), value("SETTINGS_FILE"), buttons, area


CAPTION, SETTINGS_FILE, BUTTONS, AREA = read_design()


def main():
    """Runs the test script's tests in the engine with the page's directory and the expected
    pictures; exits with 77 (skipped) where the engine's browser is not here."""
    global ARGS
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--engine", choices=browsers.ENGINES, default="chromium")
    parser.add_argument("--site", required=True)
    parser.add_argument("--expected-surface", required=True)
    parser.add_argument("--online-url", default="")
    ARGS, rest = parser.parse_known_args()
    missing = browsers.missing(ARGS.engine)
    if missing:
        print(f"skipped: {missing}")
        sys.exit(77)
    result = run_tests(rest)
    if browser_lost_the_page(result):
        print(f"{ARGS.engine} lost the page (its web process crashed or stopped answering, as "
              "it does now and then under load): the tests run once more in a new browser",
              file=sys.stderr)
        result = run_tests(rest)
    sys.exit(0 if result.wasSuccessful() else 1)


def run_tests(rest):
    return unittest.main(argv=[sys.argv[0]] + rest, verbosity=2, exit=False).result


# What WebKitWebDriver answers once the page's web process is gone: a script result it cannot
# parse, and then a session without its page (scripts/lib/browsers/webkit.py). A fault of the
# browser, not of the page, which a second run in a new browser tells apart.
PAGE_LOST = ("Could not parse script result", "The page is lost")


def browser_lost_the_page(result):
    if result.wasSuccessful() or ARGS.engine != "webkit":
        return False
    return any(sign in trace for _, trace in result.errors for sign in PAGE_LOST)


def scaled_rect(rect, scale):
    """A rectangle of the design at a scale: its edges rounded to the nearest pixel, halves
    away from zero, so that neighbouring controls keep their gaps."""
    edge = lambda v: math.floor(v * scale + 0.5)
    left, top, width, height = rect
    return edge(left), edge(top), edge(left + width) - edge(left), edge(top + height) - edge(top)


def expected_surface(*presses):
    """What the drawing area must show after the presses on a fresh start: (width, height, RGB
    bytes)."""
    with tempfile.NamedTemporaryFile(suffix=".ppm") as picture:
        subprocess.run([ARGS.expected_surface, "-o", picture.name, *presses], check=True)
        with open(picture.name, "rb") as f:
            data = f.read()
    magic, width, height, maximum, pixels = data.split(maxsplit=4)
    assert magic == b"P6" and maximum == b"255"
    return int(width), int(height), pixels


def enlarged(surface, factor):
    """The picture with every pixel made a square of factor by factor."""
    width, height, pixels = surface
    rows = []
    for y in range(height):
        line = pixels[3 * width * y:3 * width * (y + 1)]
        rows.append(b"".join(line[3 * x:3 * x + 3] * factor for x in range(width)) * factor)
    return factor * width, factor * height, b"".join(rows)


# The end of a script that waits until what it changed is on the screen: the frame after the
# next has been drawn.
SHOWN_FRAME = ("return new Promise(done => requestAnimationFrame("
               "() => requestAnimationFrame(() => done())));")


# Makes the text of the elements after arguments[0], and of all within them, transparent
# (arguments[0] true), or as it was before (false): the glyphs only, not the borders and
# outlines that are drawn in the text's colour, so that only the text changes on the screen.
HIDE_TEXT = """const [hide, ...elements] = arguments;
const properties = {'-webkit-text-fill-color': 'transparent', 'text-shadow': 'none'};
if (hide) {
  window.__qmwHiddenText = elements.flatMap(e => [e, ...e.querySelectorAll('*')]).map(e => {
    const kept = Object.keys(properties).map(p =>
      [p, e.style.getPropertyValue(p), e.style.getPropertyPriority(p)]);
    for (const [p, value] of Object.entries(properties)) e.style.setProperty(p, value, 'important');
    return [e, kept];
  });
} else {
  for (const [e, kept] of window.__qmwHiddenText)
    for (const [p, value, priority] of kept)
      value ? e.style.setProperty(p, value, priority) : e.style.removeProperty(p);
}"""

# The device pixels that must change where a text is made transparent, for it to show: a few
# strokes of the smallest caption's glyphs.
TEXT_PIXELS = 12


def picture_of(surface):
    """A picture (width, height, RGB bytes) as a PIL image."""
    width, height, rgb = surface
    return Image.frombytes("RGB", (width, height), rgb)


def differing_pixels(first, second):
    """How many pixels of two pictures of a size differ by more than a few levels, and a mask
    of them."""
    channels = ImageChops.difference(first, second).split()
    mask = functools.reduce(ImageChops.lighter, channels).point(lambda v: v > 8 and 255)
    return mask.histogram()[255], mask


class PageTest(unittest.TestCase):
    """A test case with the page open in a browser of its own class."""

    SCALE = 1  # the device pixel ratio
    TEXT_SIZE = 16  # the browser's default text size, which the window's text follows
    LAYOUT = 1  # the design's pixels on the page at that text size

    @classmethod
    def setUpClass(cls):
        cls.site = browsers.Site(ARGS.site)
        try:
            cls.browser = browsers.start(ARGS.engine, cls.SCALE, cls.TEXT_SIZE, WAIT_SECONDS)
        except BaseException:
            cls.site.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.site.close()

    def setUp(self):
        self.open_page()

    def skip_in(self, engine, reason):
        """Skips the test, or the subtest, in the engine, saying why."""
        if ARGS.engine == engine:
            self.skipTest(f"{engine}: {reason}")

    # --- the page ---------------------------------------------------------------------------

    def open_page(self):
        """Loads the page with an empty settings store and waits for the program's window to be
        shown and active."""
        browsers.empty_store(self.browser, self.site.origin)
        self.browser.navigate(self.site.origin + "/index.html")
        self.wait_for_window()

    def reload(self):
        self.browser.reload()
        self.wait_for_window()

    def js(self, script, *args):
        """The value of the function body run in the page (a promise's is waited for)."""
        return self.browser.script(script, *args)

    def wait_until(self, condition, what, seconds=WAIT_SECONDS):
        deadline = time.monotonic() + seconds
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                self.fail(f"timed out after {seconds} s waiting for {what}")
            time.sleep(0.02)

    def wait_for_window(self):
        self.wait_until(lambda: self.js(
            "const w = document.querySelector('.qmw-window:not(.qmw-box)');"
            "return w && !w.hidden && document.activeElement.tagName === 'BUTTON' &&"
            " w.contains(document.activeElement) && document.activeElement.textContent !== 'Quit'"),
            "the window to open with the focus moved on from the first button")

    def window(self):
        return self.browser.find_element(By.CSS_SELECTOR, ".qmw-window:not(.qmw-box)")

    def title_bar(self):
        return self.window().find_element(By.CSS_SELECTOR, ".qmw-titlebar")

    def caption_label(self):
        return self.window().find_element(By.CSS_SELECTOR, ".qmw-caption")

    def caption(self):
        return self.caption_label().text

    def geometry(self):
        """Left and top of the frame on the desktop, and the client area's size, CSS pixels."""
        return tuple(self.js(
            "const w = document.querySelector('.qmw-window:not(.qmw-box)');"
            "const c = w.querySelector('.qmw-client');"
            "return [w.offsetLeft, w.offsetTop, c.clientWidth, c.clientHeight];"))

    def button(self, name):
        """The button of the design's name (quit, link, shapes, button1 ... clear), found by its
        place and size in the client area."""
        left, top, width, height = scaled_rect(BUTTONS[name], self.LAYOUT)
        found = self.js(
            "const [l, t, w, h] = arguments;"
            "return [...document.querySelectorAll('.qmw-window:not(.qmw-box) .qmw-client button')]"
            ".filter(b => b.offsetLeft === l && b.offsetTop === t &&"
            " b.offsetWidth === w && b.offsetHeight === h);", left, top, width, height)
        self.assertEqual(len(found), 1, f"one button at {(left, top, width, height)} for {name}")
        return found[0]

    def press(self, *names):
        """Clicks the buttons one after the other, as a user does with the mouse."""
        for name in names:
            self.button(name).click()

    def focused_button_name(self):
        """The design's name of the button with the focus, else the focused element's id, else
        its tag (the window's text box is "textarea")."""
        for name in BUTTONS:
            if self.js("return document.activeElement === arguments[0]", self.button(name)):
                return name
        return self.js("const e = document.activeElement; return e.id || e.tagName.toLowerCase()")

    def shown(self, element):
        """Whether the element is rendered and not hidden, nor within what hides its content
        (a closed <details>)."""
        return self.js("return arguments[0].checkVisibility("
                       "{checkVisibilityCSS: true, visibilityProperty: true});", element)

    def keys(self, *keys):
        self.browser.keys(*keys)

    def keys_with(self, modifier, *keys):
        self.browser.keys_with(modifier, *keys)

    def drag(self, element, dx, dy):
        """Drags the element's middle by dx, dy with the mouse, in two moves."""
        x, y = self.browser.centre(element)
        self.browser.drag_through((x, y), (x + dx // 2, y + dy // 2), (x + dx, y + dy))

    # --- the drawing area -------------------------------------------------------------------

    def canvas(self):
        """The drawing area as the page shows it: (width, height, RGB bytes) in device pixels."""
        width, height, rgb = self.js(
            "const c = document.querySelector('.qmw-window:not(.qmw-box) canvas');"
            "const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
            "const rgb = new Array(c.width * c.height);"
            "for (let i = 0, p = 0; i < d.length; i += 4, ++p)"
            "  rgb[p] = String.fromCharCode(d[i], d[i + 1], d[i + 2]);"
            "return [c.width, c.height, btoa(rgb.join(''))];")
        return width, height, base64.b64decode(rgb)

    def assertSurface(self, expected, actual=None, what="the drawing area"):
        actual = actual or self.canvas()
        self.assertEqual(actual[:2], expected[:2], f"the size of {what}")
        if actual[2] != expected[2]:
            width = expected[0]
            differing = [i // 3 for i in range(0, len(expected[2]), 3)
                         if actual[2][i:i + 3] != expected[2][i:i + 3]]
            first = differing[0]
            self.fail(f"{what}: {len(differing)} pixels differ, the first at "
                      f"({first % width}, {first // width}): "
                      f"{actual[2][3 * first:3 * first + 3].hex()} instead of "
                      f"{expected[2][3 * first:3 * first + 3].hex()}")

    def wait_for_surface(self, expected, what):
        """Waits until the drawing area shows the picture (it shows at the next pump)."""
        deadline = time.monotonic() + WAIT_SECONDS
        while self.canvas() != expected and time.monotonic() < deadline:
            time.sleep(0.02)
        self.assertSurface(expected, what=what)

    # --- boxes, the settings store, the program's end ---------------------------------------

    def box(self):
        """(caption, text, button captions) of the box that shows, or None."""
        return self.js(
            "const b = document.querySelector('.qmw-box');"
            "return b && [b.querySelector('.qmw-caption').textContent,"
            " b.querySelector('.qmw-box-text').textContent,"
            " [...b.querySelectorAll('.qmw-box-buttons button')].map(e => e.textContent),"
            " !!b.querySelector('.qmw-box-icon')];")

    def wait_for_box(self):
        return self.wait_until(self.box, "a box")

    def box_button(self, caption):
        return self.browser.find_element(
            By.XPATH, f"//div[contains(@class,'qmw-box')]//button[normalize-space()='{caption}']")

    def settings_file(self):
        """The settings file's bytes in the page's store, or None."""
        stored = self.js(
            "const f = qmw260.store.load()[arguments[0]];"
            "return f ? btoa(Array.from(f, b => String.fromCharCode(b)).join('')) : null;",
            SETTINGS_FILE)
        return None if stored is None else base64.b64decode(stored)

    def put_settings_file(self, data):
        """Stores the file as the page's panel would, for the next start."""
        self.js("const b = atob(arguments[0]); const files = qmw260.store.load();"
                "files[arguments[1]] = Uint8Array.from(b, c => c.charCodeAt(0));"
                "qmw260.store.save(files, null);",
                base64.b64encode(data).decode(), SETTINGS_FILE)

    # What the browser's storage can do to the store: fill the origin's storage with other
    # data until not one more character fits, or block it (each write refused as insecure).

    def fill_storage(self):
        self.js("let n = 1 << 24, i = 0;"
                "while (n > 0) {"
                "  try { localStorage.setItem('filler ' + i, 'x'.repeat(n)); ++i; }"
                "  catch (e) { n >>= 1; } }")

    def empty_storage_of_filler(self):
        self.js("Object.keys(localStorage).filter(k => k.startsWith('filler '))"
                ".forEach(k => localStorage.removeItem(k));")

    def block_storage(self, blocked):
        self.js("const s = Storage.prototype;"
                "if (arguments[0]) { s.keptSetItem = s.setItem; s.setItem = () => {"
                "  throw new DOMException('The operation is insecure.', 'SecurityError'); }; }"
                "else { s.setItem = s.keptSetItem; }", blocked)

    def program_ended(self):
        return self.js("return qmw260.running ? null : [qmw260.exitStatus,"
                       " document.getElementById('notice-text').textContent]")

    def wait_for_end(self):
        return self.wait_until(self.program_ended, "the program to end")

    def assertNoticeShows(self, text):
        """The page says the text where the program's window was, and offers to start it
        again, on the screen."""
        notice = self.browser.find_element(By.ID, "notice-text")
        self.assertEqual(notice.text, text)
        self.assertTextShows(notice, self.browser.find_element(By.ID, "start-again"),
                             what="the notice of the program's end")

    def start_again(self):
        """Clicks the page's Start again, which shows once the program has ended."""
        self.browser.find_element(By.ID, "start-again").click()

    # --- what the screen shows --------------------------------------------------------------

    def inner_rect(self, element):
        """The element's rectangle on the screen (transforms included), in CSS pixels of the
        viewport, less the device pixels that its border shares with what lies beside it."""
        left, top, right, bottom, ratio = self.js(
            "const r = arguments[0].getBoundingClientRect();"
            "return [r.left, r.top, r.right, r.bottom, devicePixelRatio];", element)
        inset = 2 / ratio
        return left + inset, top + inset, right - left - 2 * inset, bottom - top - 2 * inset

    def picture(self, rect):
        """What the screen shows in the rectangle of the viewport, as a PIL image of a pixel for
        each CSS pixel, the mean of its device pixels: engines draw the edges of glyphs a
        little differently from one frame to the next where they scale a layer."""
        ratio = max(1, round(self.js("return devicePixelRatio")))
        return picture_of(self.browser.screenshot(rect)).reduce(ratio)

    def scroll_into_view(self, element):
        """Scrolls the element into view where it lies outside, and waits until the screen
        shows the page so."""
        self.js("arguments[0].scrollIntoView({block: 'nearest', inline: 'nearest'});" +
                SHOWN_FRAME, element)

    def assertBoxOnTop(self):
        """The box that shows is what the screen shows in its area: a picture of that area is the
        same when every window but the box is hidden, so nothing of the window lies above it;
        and its caption, text and buttons' captions show there."""
        box = self.browser.find_element(By.CSS_SELECTOR, ".qmw-box")
        self.scroll_into_view(box)
        area = self.inner_rect(box)
        hide = ("document.querySelectorAll('.qmw-window:not(.qmw-box)')"
                ".forEach(w => w.style.visibility = arguments[0]);" + SHOWN_FRAME)
        seen = self.picture(area)
        self.js(hide, "hidden")
        try:
            alone = self.picture(area)
        finally:
            self.js(hide, "")
        self.assertSamePicture(seen, alone, "the box's area with the window and without it")
        self.assertTextShows(*self.js(
            "return [...document.querySelectorAll('.qmw-box .qmw-caption, .qmw-box-text,"
            " .qmw-box-buttons button')]"), what="the box's caption, text and buttons")

    def text_pictures(self, elements):
        """For each element, in device pixels, the pictures of its area on the screen with its
        text and with only its text made transparent, and the text itself. The first element
        is scrolled into view; the others must be in view with it (within a CSS pixel: a
        layout may leave a fraction of one outside)."""
        self.scroll_into_view(elements[0])
        areas = self.js("return [...arguments].map(e => {"
                        " const r = e.getBoundingClientRect();"
                        " return [r.left, r.top, r.width, r.height, e.textContent.trim(),"
                        "  r.left > -1 && r.top > -1 && r.right < innerWidth + 1 &&"
                        "  r.bottom < innerHeight + 1]; })", *elements)
        for left, top, width, height, text, in_view in areas:
            self.assertTrue(width >= 1 and height >= 1, f"{text!r} has no area on the screen")
            self.assertTrue(in_view, f"{text!r} lies outside the screen, at "
                                     f"{(left, top, width, height)}")
        with_text, ratio = self.browser.screen()
        self.js(HIDE_TEXT + SHOWN_FRAME, True, *elements)
        try:
            without_text, _ = self.browser.screen()
        finally:
            self.js(HIDE_TEXT + SHOWN_FRAME, False, *elements)
        return [(browsers.device_pixels_of(with_text, ratio, area[:4]),
                 browsers.device_pixels_of(without_text, ratio, area[:4]), area[4])
                for area in areas]

    def assertTextShows(self, *elements, what):
        """The screen shows the text of each element: the picture of its area changes where its
        text alone is made transparent. A text in the colour of what lies behind it, or under
        another element, or not rendered at all, shows nothing."""
        for seen, bare, text in self.text_pictures(elements):
            count, _ = differing_pixels(seen, bare)
            if count < TEXT_PIXELS:
                self.fail(f"{what}: {text!r} does not show on the screen: {count} device pixels "
                          f"change where it is made transparent "
                          f"(pictures in {self.kept_pictures(seen, bare)})")

    def darkest_text(self, *elements):
        """For each element, the darkest grey level (0 black, 255 white) of its text's pixels
        on the screen."""
        levels = []
        for seen, bare, text in self.text_pictures(elements):
            count, mask = differing_pixels(seen, bare)
            self.assertGreaterEqual(count, TEXT_PIXELS, f"{text!r} shows on the screen")
            levels.append(ImageChops.lighter(seen.convert("L"),
                                             ImageChops.invert(mask)).getextrema()[0])
        return levels

    def assertSurfaceShown(self, expected, what):
        """The drawing area holds the picture, and the screen shows it there, device pixel for
        device pixel: nothing lies over it, and the browser does not scale it."""
        self.assertSurface(expected, what=what)
        canvas = self.browser.find_element(By.CSS_SELECTOR, ".qmw-window:not(.qmw-box) canvas")
        self.scroll_into_view(canvas)
        area = self.js("const r = arguments[0].getBoundingClientRect();"
                       "return [r.left, r.top, r.width, r.height];", canvas)
        screen, ratio = self.browser.screen()
        self.assertSamePicture(browsers.device_pixels_of(screen, ratio, area, snapped=True),
                               picture_of(expected), f"{what}, as the screen shows it")

    def kept_pictures(self, *pictures):
        """Saves the pictures for a look after the test has failed; the directory."""
        kept = tempfile.mkdtemp(prefix="qmw260-pictures-")
        for name, picture in zip(("first", "second"), pictures):
            picture.save(os.path.join(kept, name + ".png"))
        return kept

    def assertSamePicture(self, first, second, what):
        """Two pictures (PIL images) show the same: pixels that differ by more than a few levels
        are no more than one in a thousand, as the browser's rendering of an edge or of a
        glyph may vary that much from one frame to the next, and anything that lies over one
        picture and not the other changes far more. An engine may round a place that lies
        between pixels one way in one frame and the other in the next: the second picture may
        lie a pixel off in any direction."""
        self.assertEqual(first.size, second.size, f"the size of {what}")
        width, height = first.size
        inner = first.crop((1, 1, width - 1, height - 1))
        count, differing = min(
            (differing_pixels(inner, second.crop((1 + dx, 1 + dy, width - 1 + dx,
                                                  height - 1 + dy)))
             for dx in (-1, 0, 1) for dy in (-1, 0, 1)), key=lambda found: found[0])
        if count > width * height / 1000:
            self.fail(f"{what}: {count} pixels differ, within {differing.getbbox()} "
                      f"(pictures in {self.kept_pictures(first, second)})")
