"""The window as designed, and what every drawing button draws, clicked with the mouse: the
drawing area's pixels against the pictures of the reference rasteriser."""

import web_e2e
from web_e2e import AREA, BUTTONS, CAPTION, expected_surface


class Drawing(web_e2e.PageTest):
    def test_opens_as_designed_with_the_default_settings(self):
        self.assertEqual(self.caption(), CAPTION)
        self.assertTextShows(self.caption_label(), *map(self.button, BUTTONS),
                             what="the window's caption and its buttons' captions")
        self.assertEqual(self.geometry(), (20, 20, 580, 436))
        for name in BUTTONS:
            self.button(name)  # at its place, with its size
        self.assertEqual(self.js(
            "const c = document.querySelector('.qmw-window canvas');"
            "return [c.offsetLeft, c.offsetTop, c.offsetWidth, c.offsetHeight];"),
            [AREA["AREA_LEFT"], AREA["AREA_TOP"], AREA["AREA_WIDTH"], AREA["AREA_HEIGHT"]])
        self.assertSurface(expected_surface(), what="a fresh drawing area")
        # What assistive technology is told of the controls that show no caption.
        self.assertEqual(self.js(
            "const c = document.querySelector('.qmw-window canvas');"
            "const m = document.querySelector('.qmw-window textarea');"
            "return [c.getAttribute('role'), c.getAttribute('aria-label'),"
            " c.getAttribute('aria-description'), m.getAttribute('aria-label')];"),
            ["img", "Drawing area", "300 x 200 pixels", "Explanation"])
        self.assertEqual(self.focused_button_name(), "link")

    def test_every_fixed_figure_after_every_press(self):
        # Figures over figures and over the bars, and each XOR figure pressed again.
        presses = ["shapes", "button1", "button2", "button3", "button4", "button1", "shapes",
                   "button3", "button2", "button1", "clear", "button3", "button4", "button2",
                   "button3", "shapes", "button2", "button4", "clear"]
        for i, name in enumerate(presses):
            self.press(name)
            expected, what = (expected_surface(*presses[:i + 1]),
                              f"the drawing area after {' '.join(presses[:i + 1])}")
            self.wait_for_surface(expected, what)
            if i == len(presses) - 2:  # on the screen too, bars and figures before the Clear
                self.assertSurfaceShown(expected, what)

    def test_random_triangles_show_in_their_colour_and_clear_removes_them(self):
        white, green = b"\xff\xff\xff", bytes([15, 255, 0])
        self.press("button5")
        first = self.wait_until(
            lambda: (lambda c: c if green in c[2] else None)(self.canvas()), "the triangles")
        # Pressed again once the first ones show: the figures are placed at random from the
        # clock's millisecond, and two presses within one would draw the same ones, which the
        # second would erase.
        self.press("button5")
        width, height, pixels = self.wait_until(
            lambda: (lambda c: c if c != first and green in c[2] else None)(self.canvas()),
            "the second press's triangles over the first")
        colours = {pixels[i:i + 3] for i in range(0, len(pixels), 3)}
        # Where triangles cross, two XOR figures cancel out to white.
        self.assertEqual(colours, {white, green})
        self.press("clear")
        self.wait_for_surface(expected_surface(), "the drawing area after Clear")


if __name__ == "__main__":
    web_e2e.main()
