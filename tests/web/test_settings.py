"""The settings file in the page's store: written at closing byte for byte as on the desktop,
kept across a reload, edited by hand in the page's panel with effect at the next start, and the
window's place and size as the user left them. Leaving the page ends the program from outside:
the settings are written at once and it ends, whatever it was doing."""

import web_e2e
from web_e2e import By, Keys, expected_surface

FIRST_RUN_FILE = (b"[WindowPosnAndSize]\r\nWidth=580\r\nHeight=436\r\nLeft=20\r\nTop=20\r\n"
                  b"\r\n[Colors]\r\nBackGroundOfGraph=16777215\r\n")
HAND_EDITED = ("[DrawingArea]\n; a smaller drawing area\nWidth=400\nHeight=100\n\n"
               "[WindowPosnAndSize]\nLeft=140\nTop=60\nWidth=600\nHeight=450\n\n"
               "[Colors]\nPoint0=$0000FF\n")


def crlf(text):
    return text.replace("\n", "\r\n").encode()


class Settings(web_e2e.PageTest):
    def panel_text(self):
        return self.js("return document.getElementById('settings-text').value")

    def test_quit_writes_the_first_run_file_which_a_reload_keeps(self):
        self.assertIsNone(self.settings_file())
        self.press("quit")
        self.assertEqual(self.wait_for_end(), [0, "QMW260 has ended."])
        self.assertNoticeShows("QMW260 has ended.")
        self.assertEqual(self.settings_file(), FIRST_RUN_FILE)
        self.assertEqual(self.panel_text(), FIRST_RUN_FILE.decode().replace("\r\n", "\n"))
        self.reload()
        self.assertEqual(self.settings_file(), FIRST_RUN_FILE)
        self.assertEqual(self.geometry(), (20, 20, 580, 436))

    def test_a_hand_edit_in_the_panel_is_in_force_at_the_next_start(self):
        self.press("quit")
        self.wait_for_end()
        self.write_in_panel(HAND_EDITED)
        self.press_in_panel("save")
        self.assertEqual(self.settings_file(), crlf(HAND_EDITED))
        self.start_again()
        self.wait_for_window()
        self.assertEqual(self.geometry(), (140, 60, 600, 450))
        self.assertEqual(self.canvas()[:2], (400, 100))
        # The hand-set point colour: the squares show pure red on white.
        self.press("shapes")
        self.wait_until(lambda: bytes([255, 0, 0]) in self.canvas()[2], "red squares")
        # Closing keeps every hand-written line and rewrites only the window's four values
        # and the background colour.
        self.press("quit")
        self.wait_for_end()
        self.assertEqual(self.settings_file(), crlf(
            "[DrawingArea]\n; a smaller drawing area\nWidth=400\nHeight=100\n\n"
            "[WindowPosnAndSize]\nLeft=140\nTop=60\nWidth=600\nHeight=450\n\n"
            "[Colors]\nPoint0=$0000FF\nBackGroundOfGraph=16777215\n"))

    def write_in_panel(self, text):
        panel = self.browser.find_element(By.ID, "settings-text")
        panel.click()
        self.keys_with(Keys.CONTROL, "a")
        panel.send_keys(text)

    def press_in_panel(self, button):
        """Clicks the panel's button: save, delete or edit-as-text."""
        self.browser.find_element(By.ID, "settings-" + button).click()

    def panel_status(self):
        """What the panel says of its last command, once the screen shows it."""
        status = self.browser.find_element(By.ID, "settings-status")
        self.assertTextShows(status, what="the panel's word")
        return status.text

    def test_a_save_or_delete_while_the_program_runs_says_what_its_closing_writes(self):
        written = ("its window's Width, Height, Left and Top and the BackGroundOfGraph that it "
                   "read at its start")
        self.write_in_panel(HAND_EDITED + "BackGroundOfGraph=0\n\n[Mine]\n; kept\nKey=1\n")
        self.press_in_panel("save")
        self.assertEqual(self.panel_status(), (
            f"Saved. QMW260 is running: when it closes, it writes {written} over those keys, "
            "and every other line stays as you saved it for its next start."))
        # The closing rewrites those five values and keeps every other line.
        self.press("quit")
        self.wait_for_end()
        self.assertEqual(self.settings_file(), crlf(
            "[DrawingArea]\n; a smaller drawing area\nWidth=400\nHeight=100\n\n"
            "[WindowPosnAndSize]\nLeft=20\nTop=20\nWidth=580\nHeight=436\n\n"
            "[Colors]\nPoint0=$0000FF\nBackGroundOfGraph=16777215\n\n[Mine]\n; kept\nKey=1\n"))
        self.start_again()
        self.wait_for_window()
        self.press_in_panel("delete")
        self.assertEqual(self.panel_status(), (
            f"Deleted. QMW260 is running: when it closes, it writes a new file with {written}; "
            "its next start has the defaults of everything else."))
        self.press("quit")
        self.wait_for_end()
        self.assertEqual(self.settings_file(), FIRST_RUN_FILE)

    def test_a_file_that_is_not_utf8_is_kept_byte_for_byte_unless_edited_as_text(self):
        latin1 = b"[Colors]\r\n; caf\xe9 au lait\r\nPoint0=255\r\n"
        self.press("quit")
        self.wait_for_end()
        self.put_settings_file(latin1)
        self.start_again()
        self.wait_for_window()
        self.assertTrue(self.panel_status().startswith(
            f"{web_e2e.SETTINGS_FILE} is not UTF-8 text, so it is kept as it is, byte for byte."))
        self.assertEqual(self.js("return [document.getElementById('settings-text').readOnly,"
                                 " document.getElementById('settings-save').disabled]"),
                         [True, True], "the text read only, Save greyed")
        self.press("quit")
        self.wait_for_end()
        written = latin1 + (b"BackGroundOfGraph=16777215\r\n\r\n[WindowPosnAndSize]\r\n"
                            b"Width=580\r\nHeight=436\r\nLeft=20\r\nTop=20\r\n")
        self.assertEqual(self.settings_file(), written)
        # Edited as text, after a word on what that does.
        self.press_in_panel("edit-as-text")
        self.assertTrue(self.panel_status().startswith("Editing as text:"), self.panel_status())
        self.keys_with(Keys.CONTROL, Keys.END)
        self.keys("; edited\n")
        self.press_in_panel("save")
        self.assertEqual(self.settings_file(),
                         written.replace(b"\xe9", "\ufffd".encode()) + b"; edited\r\n")

    def test_without_storage_the_page_says_so_for_as_long_as_it_shows(self):
        no_storage = ("Object.defineProperty(window, 'localStorage', {get() {"
                      " throw new DOMException('The operation is insecure.', 'SecurityError'); }});")
        with self.browser.before_each_page(no_storage):
            self.reload()
            warning = self.browser.find_element(By.ID, "storage-off")
            self.assertTrue(self.shown(warning))
            self.assertTextShows(warning, what="the warning")
            self.write_in_panel(HAND_EDITED)
            self.press_in_panel("save")
            self.assertTrue(self.panel_status().startswith("Saved."), self.panel_status())
            self.assertTrue(self.shown(warning), "the warning stays after a save")
            self.press("quit")
            self.wait_for_end()
            self.assertTrue(self.shown(warning), "the warning stays after the program's end")
            self.assertTextShows(warning, what="the warning after the program's end")
            self.assertIn(b"; a smaller drawing area", self.settings_file())

    def test_a_moved_and_resized_window_comes_back_where_it_was_left(self):
        self.drag(self.title_bar(), 37, 23)
        self.wait_until(lambda: self.geometry()[:2] == (57, 43), "the window to move")
        corner = self.window().find_element(By.CSS_SELECTOR, ".qmw-edge-corner")
        self.drag(corner, 30, -16)
        self.wait_until(lambda: self.geometry() == (57, 43, 610, 420), "the window to resize")
        # Leaving the page asks the window to close; the settings are written on the way out.
        self.reload()
        self.assertEqual(self.settings_file(), (
            b"[WindowPosnAndSize]\r\nWidth=610\r\nHeight=420\r\nLeft=57\r\nTop=43\r\n\r\n"
            b"[Colors]\r\nBackGroundOfGraph=16777215\r\n"))
        self.assertEqual(self.geometry(), (57, 43, 610, 420))

    def test_the_window_is_not_made_smaller_than_its_smallest_size(self):
        corner = self.window().find_element(By.CSS_SELECTOR, ".qmw-edge-corner")
        self.drag(corner, -550, -470)
        self.wait_until(lambda: self.geometry() == (20, 20, 120, 1), "the smallest window")
        # Its frame follows the client area, the caption cut short, and the corner to resize
        # it by lies at the client area's corner.
        frame, client, cut, corner_beyond = self.js(
            "const w = document.querySelector('.qmw-window');"
            "const c = w.querySelector('.qmw-client').getBoundingClientRect();"
            "const caption = w.querySelector('.qmw-caption');"
            "const corner = w.querySelector('.qmw-edge-corner').getBoundingClientRect();"
            "return [w.offsetWidth, c.width, caption.scrollWidth > caption.clientWidth,"
            " corner.right - c.right];")
        self.assertEqual((frame, cut), (client + 2, True))
        self.assertLessEqual(corner_beyond, 10)
        self.press_close_box()
        self.wait_for_end()
        self.assertIn(b"Width=120\r\nHeight=1\r\n", self.settings_file())

    def test_the_window_is_not_made_larger_than_the_desktop(self):
        corner = self.window().find_element(By.CSS_SELECTOR, ".qmw-edge-corner")
        self.drag(corner, 550, 0)
        desktop = self.js("return document.getElementById('desktop').clientWidth")
        self.wait_until(lambda: self.geometry() == (20, 20, desktop - 20 - 2, 436),
                        "the window to reach the desktop's right edge and no further")
        # Its close box is still there to be pressed.
        self.assertTrue(self.js(
            "const b = document.querySelector('.qmw-titlebar .qmw-close');"
            "const r = b.getBoundingClientRect();"
            "return b.contains(document.elementFromPoint(r.left + r.width / 2, r.top + 4));"))

    def press_close_box(self):
        self.window().find_element(By.CSS_SELECTOR, ".qmw-titlebar .qmw-close").click()

    def test_the_close_box_closes_as_quit_does(self):
        self.drag(self.title_bar(), -5, 10)
        self.wait_until(lambda: self.geometry()[:2] == (15, 30), "the window to move")
        self.press_close_box()
        self.assertEqual(self.wait_for_end(), [0, "QMW260 has ended."])
        self.assertEqual(self.settings_file(), FIRST_RUN_FILE.replace(b"Left=20\r\nTop=20",
                                                                      b"Left=15\r\nTop=30"))

    def test_closing_during_a_run_writes_at_once_and_ends_after_the_run(self):
        self.press("button6", "quit")
        self.wait_until(self.settings_file, "the settings to be written")
        self.assertFalse(self.program_ended(), "the program ended before the run")
        self.assertEqual(self.wait_for_end(), [0, "QMW260 has ended."])
        self.assertEqual(self.settings_file(), FIRST_RUN_FILE)

    def test_leaving_the_page_during_a_run_or_with_a_box_open_still_writes_the_settings(self):
        busy = {"during a run": lambda: self.press("button6"),
                "with a box open": lambda: (self.press("link"), self.wait_for_box())}
        for i, (what, make_busy) in enumerate(busy.items(), 1):
            with self.subTest(what):
                self.drag(self.title_bar(), 10, 10)
                self.wait_until(lambda: self.geometry()[0] == 20 + 10 * i, "the window to move")
                make_busy()
                self.reload()
                left = 20 + 10 * i
                self.assertIn(f"Left={left}\r\nTop={left}\r\n".encode(), self.settings_file())
                self.assertEqual(self.geometry()[:2], (left, left))

    def test_the_page_going_away_ends_the_program_there_and_then_whatever_it_is_doing(self):
        busy = {"idle": lambda: None,
                "with a box open": lambda: (self.press("link"), self.wait_for_box()),
                "during three nested runs": lambda: self.press("button6", "button6", "button6")}
        for i, (what, make_busy) in enumerate(busy.items(), 1):
            with self.subTest(what):
                if i > 1:
                    self.start_again()
                    self.wait_for_window()
                self.drag(self.title_bar(), 10, 10)
                self.wait_until(lambda: self.geometry()[0] == 20 + 10 * i, "the window to move")
                make_busy()
                # As the browser tells it, before it would unload the page or keep it for
                # going back: the program has ended when the page's handler returns.
                self.js("window.dispatchEvent(new PageTransitionEvent('pagehide'))")
                self.assertEqual(self.program_ended(), [0, "QMW260 has ended."])
                left = 20 + 10 * i
                self.assertIn(f"Left={left}\r\nTop={left}\r\n".encode(), self.settings_file())

    def test_a_store_that_refuses_is_unable_to_create_file_and_a_close_with_room_keeps_the_place(self):
        refusals = {"full": (self.fill_storage, self.empty_storage_of_filler),
                    "blocked": (lambda: self.block_storage(True),
                                lambda: self.block_storage(False))}
        for i, (what, (refuse, allow)) in enumerate(refusals.items(), 1):
            with self.subTest(what):
                self.open_page()
                self.drag(self.title_bar(), 10 * i, 5 * i)
                self.wait_until(lambda: self.geometry()[0] == 20 + 10 * i, "the window to move")
                refuse()
                self.press("quit")
                caption, text, buttons, icon = self.wait_for_box()
                self.assertTrue(text.startswith(f'Unable to create file "{web_e2e.SETTINGS_FILE}".'
                                                "\n\n"), text)
                self.box_button("OK").click()
                self.wait_until(lambda: not self.box(), "the error box to go")
                self.assertFalse(self.program_ended(), "the window stays after the refusal")
                self.assertIsNone(self.settings_file())
                allow()
                self.press_close_box()
                self.assertEqual(self.wait_for_end(), [0, "QMW260 has ended."])
                self.reload()
                self.assertEqual(self.geometry(), (20 + 10 * i, 20 + 5 * i, 580, 436))

    def test_a_drawing_area_too_large_gives_the_error_box_at_start(self):
        too_large = crlf("[DrawingArea]\n; too large to draw\nWidth=9000\n\n"
                         "[WindowPosnAndSize]\nLeft=100\nTop=50\nWidth=600\nHeight=450\n")
        self.press("quit")
        self.wait_for_end()
        self.put_settings_file(too_large)
        self.start_again()
        self.wait_for_box()
        text = self.box()[1]
        self.assertTrue(text.startswith("Drawing area 9000 x 200 "), text)
        self.box_button("Cancel").click()
        self.assertEqual(self.wait_for_end()[0], 1)
        self.assertEqual(self.settings_file(), too_large, "Cancel wrote nothing")
        # OK carries on: the window opens where the file says, without a drawing area.
        self.start_again()
        self.wait_for_box()
        self.keys(Keys.ESCAPE)
        self.wait_for_window()
        self.assertEqual(self.geometry(), (100, 50, 600, 450))
        self.press("button1")
        self.assertIn("Object reference is Nil.", self.wait_for_box()[1])


if __name__ == "__main__":
    web_e2e.main()
