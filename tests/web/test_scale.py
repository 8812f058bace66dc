"""The page on screens with more device pixels than CSS pixels, and with larger text. At a
device pixel ratio the canvas has the bitmap's size times the ratio and shows each bitmap pixel
on the device pixels of its place, nearest neighbour, also where the animation has repainted
only parts of it. With larger text the window's layout grows with it, the drawing area keeps
one CSS pixel per bitmap pixel, and the settings keep the design's size."""

import math

import web_e2e
from web_e2e import AREA, BUTTONS, enlarged, expected_surface, scaled_rect

PRESSES = ("button4", "button1", "button3", "shapes")


def covered(count, scale, size):
    """For each of count device pixels, the bitmap pixels (of size) that it overlaps."""
    return [range(math.floor(i / scale), min(math.ceil((i + 1) / scale), size))
            for i in range(count)]


class ScaledPage(web_e2e.PageTest):
    def run_fast_animation(self):
        self.press("button6")
        clear_disabled = lambda: self.js("return arguments[0].disabled", self.button("clear"))
        self.wait_until(clear_disabled, "the run to start")
        self.wait_until(lambda: not clear_disabled(), "the run to end")

    def check_canvas_size(self):
        self.assertEqual(self.js("return devicePixelRatio"), self.SCALE)
        self.assertEqual(self.js(
            "const c = document.querySelector('.qmw-window canvas');"
            "return [c.offsetWidth, c.offsetHeight, c.width, c.height];"),
            [AREA["AREA_WIDTH"], AREA["AREA_HEIGHT"], round(AREA["AREA_WIDTH"] * self.SCALE),
             round(AREA["AREA_HEIGHT"] * self.SCALE)])


class DevicePixelRatio2(ScaledPage):
    SCALE = 2

    def test_each_bitmap_pixel_is_a_square_of_two_by_two(self):
        self.check_canvas_size()
        self.press(*PRESSES)
        expected = enlarged(expected_surface(*PRESSES), 2)
        self.wait_for_surface(expected, "the figures at twice the size")
        self.assertSurfaceShown(expected, "the figures at twice the size")
        self.run_fast_animation()
        self.assertSurfaceShown(expected, "the figures at twice the size after a run")


class DevicePixelRatio1_5(ScaledPage):
    SCALE = 1.5

    def test_each_device_pixel_shows_a_bitmap_pixel_it_overlaps_and_a_run_leaves_no_sliver(self):
        self.check_canvas_size()
        self.press(*PRESSES)
        width, height, pixels = expected_surface(*PRESSES)
        self.wait_until(lambda: bytes([255, 0, 0]) in self.canvas()[2], "the figures")
        shown = self.canvas()
        columns = covered(shown[0], self.SCALE, width)
        rows = covered(shown[1], self.SCALE, height)
        for y, row in enumerate(rows):
            for x, column in enumerate(columns):
                device = shown[2][3 * (y * shown[0] + x):][:3]
                options = {pixels[3 * (sy * width + sx):][:3] for sy in row for sx in column}
                if device not in options:
                    self.fail(f"device pixel ({x}, {y}) shows {device.hex()}, none of the "
                              f"bitmap pixels it overlaps ({[o.hex() for o in options]})")
        # Where a repainted rectangle ends inside a device pixel, that pixel is repainted too.
        self.run_fast_animation()
        self.assertSurfaceShown(shown, "the drawing area after a run")


class LargerText(web_e2e.PageTest):
    TEXT_SIZE = 20  # the browser's default of 16 made a quarter larger
    LAYOUT = 1.25

    def test_the_layout_grows_with_the_text_and_the_drawing_area_keeps_its_pixels(self):
        self.assertEqual(self.geometry(), (20, 20, 725, 545))
        for name in BUTTONS:
            self.button(name)  # at its place and size times 1.25
        self.assertEqual(self.js(
            "const b = document.querySelector('.qmw-window button.qmw-button');"
            "return getComputedStyle(b).fontSize;"), "15px")
        left, top, _, _ = scaled_rect((AREA["AREA_LEFT"], AREA["AREA_TOP"], 0, 0), self.LAYOUT)
        self.assertEqual(self.js(
            "const c = document.querySelector('.qmw-window canvas');"
            "return [c.offsetLeft, c.offsetTop, c.width, c.height];"),
            [left, top, AREA["AREA_WIDTH"], AREA["AREA_HEIGHT"]])
        self.press("button1", "shapes")
        self.wait_for_surface(expected_surface("button1", "shapes"), "the figures")
        self.assertSurfaceShown(expected_surface("button1", "shapes"), "the figures")
        self.press("quit")
        self.wait_for_end()
        self.assertIn(b"Width=580\r\nHeight=436\r\n", self.settings_file())


if __name__ == "__main__":
    web_e2e.main()
