"""The ring animation in the page: a fast run, a slow run and three nested fast runs leave the
drawing area exactly as it was, "Button4" and "Clear Drawing Area" stay disabled, greyed on
the screen, until the outermost run has ended, and the other buttons work meanwhile."""

import time

import web_e2e
from web_e2e import expected_surface

FAST_RUN_SECONDS = 272 * 0.010
SLOW_RUN_SECONDS = 30 * 0.090
BEFORE = ("button4", "button1", "shapes")  # bars and XOR figures beneath the squares
# How much lighter than a working button's a greyed caption's darkest pixels are at the least,
# in grey levels, and how far apart two working buttons' are at the most.
GREYED_LEVELS = 40


class Animation(web_e2e.PageTest):
    def setUp(self):
        super().setUp()
        self.press(*BEFORE)
        self.before = expected_surface(*BEFORE)
        self.wait_for_surface(self.before, "the drawing area before the run")

    def disabled(self):
        return self.js("return [arguments[0].disabled, arguments[1].disabled]",
                       self.button("button4"), self.button("clear"))

    def assertGreyedOnScreen(self, greyed):
        """Button4's and Clear's captions show greyed on the screen, lighter than Button1's,
        which always works; or not."""
        *run_buttons, working = self.darkest_text(*map(self.button, ("button4", "clear",
                                                                      "button1")))
        for name, level in zip(("Button4", "Clear Drawing Area"), run_buttons):
            if greyed:
                self.assertGreater(level, working + GREYED_LEVELS, f"{name} greyed on the screen")
            else:
                self.assertLess(abs(level - working), GREYED_LEVELS,
                                f"{name} shown as a working button")
        self.assertEqual(self.disabled(), [greyed] * 2, "Button4 and Clear while they were seen")

    def run_and_watch(self, *clicks, during=lambda: None):
        """Clicks the buttons in quick succession, then calls during once the run is going;
        waits for Button4 and Clear to be enabled again. Returns how long they were disabled,
        and whether the squares were seen moving."""
        started = time.monotonic()
        self.press(*clicks)
        self.wait_until(lambda: self.disabled() == [True, True], "Button4 and Clear to grey out")
        during()
        moved = False
        while (state := self.disabled()) != [False, False]:
            self.assertEqual(state, [True, True], "Button4 and Clear enabled again apart")
            moved = moved or self.canvas() != self.before
            self.assertLess(time.monotonic() - started, 60, "the runs did not end")
        return time.monotonic() - started, moved

    def test_a_fast_run_leaves_the_drawing_area_as_before_repainting_only_its_squares(self):
        # Notes the rectangles the page repaints, which it clips the canvas to.
        self.js("const c = document.querySelector('.qmw-window canvas').getContext('2d');"
                "const rect = c.rect.bind(c); window.repainted = [];"
                "c.rect = (x, y, w, h) => { repainted.push([w, h]); rect(x, y, w, h); };")
        took, moved = self.run_and_watch("button6")
        self.assertTrue(moved, "no square was seen during the run")
        self.assertGreaterEqual(took, FAST_RUN_SECONDS)
        self.assertSurfaceShown(self.before, "the drawing area after the run")
        # Every step repaints the square drawn and the square erased, each a box of 9 x 9
        # (less at the edges), or one box around both where they overlap.
        repainted = self.js("return repainted")
        self.assertGreaterEqual(len(repainted), 272)
        for width, height in repainted:
            self.assertLessEqual(max(width, height), 2 * 9, f"a repaint of {width} x {height}")
        self.assertLessEqual(sum(w * h for w, h in repainted), 2 * 272 * 9 * 9)

    def test_a_slow_run_leaves_the_drawing_area_as_before(self):
        took, _ = self.run_and_watch("button7")
        self.assertGreaterEqual(took, SLOW_RUN_SECONDS)
        self.assertSurface(self.before, what="the drawing area after the slow run")

    def test_three_nested_runs_clean_up_and_keep_the_buttons_disabled_to_the_end(self):
        # Each click after the first lands in a pause of the run before it, which the nested
        # run then holds until it has ended: the buttons are never enabled in between.
        # Button4 and Clear look greyed during the runs, as they are, and working after.
        took, moved = self.run_and_watch("button6", "button6", "button6",
                                         during=lambda: self.assertGreyedOnScreen(True))
        self.assertTrue(moved)
        self.assertGreaterEqual(took, 3 * FAST_RUN_SECONDS)
        self.assertGreyedOnScreen(False)
        self.assertSurface(self.before, what="the drawing area after three nested runs")

    def test_a_click_queued_before_its_button_was_disabled_is_dropped(self):
        # Both clicks in one turn of the page, so that both are queued, with Clear enabled,
        # before the program takes the first: the run has disabled Clear when it takes the
        # second. Clear would have painted the bars white.
        self.js("arguments[0].click(); arguments[1].click();",
                self.button("button6"), self.button("clear"))
        self.wait_until(lambda: self.disabled() == [True, True], "the run to start")
        self.wait_until(lambda: self.disabled() == [False, False], "the run to end")
        self.assertSurface(self.before, what="the drawing area after the run, Clear dropped")

    def test_lines_drawn_during_a_run_stay_and_the_squares_still_go(self):
        self.run_and_watch("button6", during=lambda: self.press("button2"))
        self.assertSurface(expected_surface(*BEFORE, "button2"),
                           what="the drawing area after a run with Button2 pressed during it")


if __name__ == "__main__":
    web_e2e.main()
