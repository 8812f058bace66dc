"""The page as a visitor meets it: it says what QMW260 is, with what each button does a click
away, as the README's table says; it fits the screen, at the sizes of screens and the zooms of
today and with large text: no sideways scroll, the whole window in view (scaled to fit where
the screen is narrower, whole device pixels to a pixel of the drawing area), the panel within
reach and every box on top; a phone's taps press buttons and a finger moves the window. A load
that fails names the file and the server's answer, and "Start again" loads afresh."""

import math
import os
import re
import tempfile

import web_e2e
from web_e2e import AREA, By, browsers, enlarged, expected_surface

# name: CSS pixels of the page's viewport, device pixel ratio, touch. A zoom is a screen of
# 1280 x 800 pixels shown at that zoom.
SCREENS = {
    "1280 x 800": (1280, 800, 1, False),
    "1024 x 768": (1024, 768, 1, False),
    "a phone of 390 x 844 at a ratio of 3": (390, 844, 3, True),
    "zoom 50 %": (2560, 1600, 0.5, False),
    "zoom 200 %": (640, 400, 2, False),
    "zoom 400 %": (320, 200, 4, False),
}


def readme_buttons():
    """The README's table of the buttons: the text of each cell, row after row."""
    with open(os.path.join(web_e2e.ROOT, "README.md"), encoding="utf-8") as f:
        section = f.read().split("\n## The buttons\n", 1)[1].split("\n#", 1)[0]
    rows = [[cell.strip().replace("`", "") for cell in line.strip("|").split("|")]
            for line in section.splitlines() if line.startswith("|")]
    return [row for row in rows if not re.fullmatch(r"[-| :]*", "".join(row))]


class FittingPage(web_e2e.PageTest):
    def assertFits(self):
        """The page at its start, neither scrolled by the first focus nor wider than the screen,
        the window wholly on the desktop (which lies on the page), the panel reachable, and a
        box on top of everything."""
        self.assertEqual(self.js("const e = document.documentElement;"
                                 "return [scrollX, scrollY, e.scrollWidth <= e.clientWidth]"),
                         [0, 0, True], "the page shown from its start, with nothing sideways")
        inside = self.js(
            "const w = document.querySelector('.qmw-window').getBoundingClientRect();"
            "const d = document.getElementById('desktop').getBoundingClientRect();"
            "return [d.left >= 0, d.right <= innerWidth, w.left >= d.left - .5,"
            " w.right <= d.right + .5, w.top >= d.top - .5, w.bottom <= d.bottom + .5];")
        self.assertEqual(inside, [True] * 6, "the whole window on the desktop, on the page")
        save = self.browser.find_element(By.ID, "settings-save")
        self.assertTrue(self.js(
            "const e = arguments[0]; e.scrollIntoView({block: 'center'});"
            "const r = e.getBoundingClientRect();"
            "return document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2)"
            " === e && r.left >= 0 && r.right <= innerWidth;", save), "the panel's Save")
        # The link's box (or the error box, where the browser refuses the clipboard), the
        # button first scrolled into view and shown there: an engine that scrolls apart from
        # the page's own script would take the click at the place before the scroll.
        self.js("arguments[0].scrollIntoView({block: 'center'});" + web_e2e.SHOWN_FRAME,
                self.button("link"))
        self.press("link")
        self.wait_for_box()
        self.assertBoxOnTop()
        self.box_button("OK").click()
        self.wait_until(lambda: not self.box(), "the box to go")


# One browser for the tests at the browser's default text size, whose start is the most of
# their time in some engines; each test that needs a screen of its own sets it.
class Page(FittingPage):
    def show_on(self, screen):
        """Opens the page afresh on the screen, which the test's end sets back."""
        self.browser.set_viewport(*SCREENS[screen])
        self.addCleanup(self.browser.set_viewport, *SCREENS["1280 x 800"])
        self.open_page()

    def test_the_page_fits_every_screen(self):
        for screen in SCREENS:
            with self.subTest(screen):
                self.show_on(screen)
                self.assertFits()

    def test_on_a_phone_the_window_is_scaled_to_whole_device_pixels_a_pixel_and_touched(self):
        self.show_on("a phone of 390 x 844 at a ratio of 3")
        desktop, frame = self.js("return [document.getElementById('desktop').clientWidth,"
                                 " document.querySelector('.qmw-window').offsetWidth]")
        # As many whole device pixels a pixel as fit: two, where the page's scroll bar takes no
        # room, as a phone's does not.
        per_pixel = math.floor(3 * desktop / frame)
        if desktop == 390:
            self.assertEqual(per_pixel, 2)
        # The canvas has that many device pixels a pixel, and shows them on as many of the
        # screen.
        self.assertEqual(self.js(
            "const c = document.querySelector('.qmw-window canvas');"
            "const r = c.getBoundingClientRect();"
            "return [c.width, c.height, Math.round(r.width * devicePixelRatio),"
            " Math.round(r.height * devicePixelRatio)];"), [per_pixel * AREA["AREA_WIDTH"],
            per_pixel * AREA["AREA_HEIGHT"]] * 2)
        self.js("arguments[0].scrollIntoView({block: 'center'})", self.window())
        self.button("button1").tap()
        lines = enlarged(expected_surface("button1"), per_pixel)
        what = "Button1's lines, tapped, at whole device pixels a pixel"
        self.wait_for_surface(lines, what)
        self.assertSurfaceShown(lines, what)
        x, y = self.browser.centre(self.title_bar())
        self.browser.drag_finger_through((x, y), (x, y + 20), (x, y + 40))
        top = 20 + round(40 * 3 / per_pixel)  # the finger's CSS pixels in the window's own
        self.wait_until(lambda: self.geometry()[1] == top, "the window to follow the finger")
        self.reload()  # which closes the window
        self.assertIn(f"Top={top}\r\n".encode(), self.settings_file())

    def test_zoomed_out_the_drawing_area_is_scaled_smoothly_and_every_line_shows(self):
        self.show_on("zoom 50 %")
        self.press("button1", "button2")
        width, height, pixels = expected_surface("button1", "button2")
        white = b"\xff" * 3

        def lost():
            """The pixels of the lines that show on no device pixel."""
            shown = self.canvas()
            self.assertEqual(shown[:2], (width // 2, height // 2))
            return [(x, y) for y in range(height) for x in range(width)
                    if pixels[3 * (y * width + x):][:3] != white and
                    shown[2][3 * (y // 2 * shown[0] + x // 2):][:3] == white]

        self.wait_until(lambda: not lost(), "every pixel of the lines to show")
        self.assertSurfaceShown(self.canvas(), "the lines scaled down")

    def test_one_heading_one_sentence_and_the_buttons_a_click_away(self):
        self.assertEqual(self.js("return [...document.querySelectorAll('h1')]"
                                 ".map(h => h.innerText)"), ["QMW260"])
        sentence = self.browser.find_element(By.CSS_SELECTOR, ".intro p")
        self.assertEqual(sentence.text.count(". "), 0, sentence.text)
        self.assertIn("exclusive-or pen", sentence.text)
        table = self.browser.find_element(By.CSS_SELECTOR, ".intro table")
        self.assertFalse(self.shown(table))
        summary = self.browser.find_element(By.CSS_SELECTOR, ".intro summary")
        self.assertTextShows(self.browser.find_element(By.CSS_SELECTOR, "h1"), sentence, summary,
                             what="the page's heading, its sentence and the buttons' summary")
        summary.click()
        self.assertTrue(self.shown(table))
        # Taller than some screens: its first rows and its last.
        first_rows, last_row = self.js("const rows = arguments[0].rows;"
                                       "return [[rows[0], rows[1]], rows[rows.length - 1]]", table)
        self.assertTextShows(*first_rows, what="the first rows of the table of the buttons")
        self.assertTextShows(last_row, what="the last row of the table of the buttons")
        self.assertEqual(self.js("return [...arguments[0].rows].map(r =>"
                                 " [...r.cells].map(c => c.innerText))", table), readme_buttons())

    def test_assistive_technology_hears_the_desktop_and_the_end_of_the_program(self):
        heard = lambda selector: self.browser.accessible(
            self.browser.find_element(By.CSS_SELECTOR, selector))
        self.assertEqual(heard("#desktop"), ("region", "Desktop", ""))
        # The notice is a live region before it has anything to say.
        self.assertEqual(heard("#notice-text"), ("status", "", ""))
        self.press("quit")
        self.wait_for_end()
        self.assertEqual(heard("#notice-text")[0], "status")
        self.assertEqual(self.browser.find_element(By.ID, "notice-text").text,
                         "QMW260 has ended.")

    def test_a_missing_file_is_named_with_the_servers_answer_and_start_again_loads_afresh(self):
        for missing in ("QMW260.wasm", "QMW260.js"):
            with self.subTest(missing), tempfile.TemporaryDirectory() as partial:
                link = lambda name: os.symlink(os.path.join(self.site_directory(), name),
                                               os.path.join(partial, name))
                for name in os.listdir(self.site_directory()):
                    if name != missing:
                        link(name)
                site = browsers.Site(partial)
                try:
                    self.browser.navigate(site.origin + "/index.html")
                    said = f"{missing} could not be loaded: 404 Not Found"
                    self.assertEqual(self.wait_for_end()[1], said)
                    self.assertNoticeShows(said)
                    link(missing)
                    self.start_again()
                    self.wait_for_window()
                    self.press("quit")
                    self.wait_for_end()
                finally:
                    site.close()

    def site_directory(self):
        return os.path.abspath(web_e2e.ARGS.site)


class LargeText(FittingPage):
    TEXT_SIZE = 32  # twice the browser's default
    LAYOUT = 2

    def test_the_page_fits_and_the_title_bar_grows_with_the_text(self):
        self.assertFits()
        bar, font, glyphs_inside = self.js(
            "const bar = document.querySelector('.qmw-window .qmw-titlebar');"
            "const range = document.createRange();"
            "range.selectNodeContents(bar.querySelector('.qmw-caption'));"
            "const t = range.getBoundingClientRect(), b = bar.getBoundingClientRect();"
            "return [b.height, parseFloat(getComputedStyle(bar).fontSize),"
            " t.top >= b.top && t.bottom <= b.bottom];")
        self.assertEqual(font, 24)
        self.assertGreaterEqual(bar, 2 * font)
        self.assertTrue(glyphs_inside, "the caption's text within its title bar")
        self.assertTextShows(self.caption_label(), what="the caption in the larger text")


if __name__ == "__main__":
    web_e2e.main()
