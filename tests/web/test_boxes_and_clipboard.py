"""The boxes in the page and the clipboard: "Prep Paste URL" puts the address on the clipboard
and says so in a modal box that disables the window; a clipboard the browser refuses brings
the error box instead, whose OK carries on and whose Cancel ends the program at once, after
which the page says so and starts it again on request."""

import web_e2e
from web_e2e import By, ClickIntercepted, Keys, expected_surface

LINK_MESSAGE = ("A URL has been copied to your clipboard. Do a paste in a browser navigation "
                "edit box to go to related material online.")
ERROR_TEXT = ("Cannot open clipboard.\n\nPress OK to ignore and risk data corruption.\n"
              "Press Cancel to kill the program.")


class BoxesAndClipboard(web_e2e.PageTest):
    def allow_clipboard(self, allowed):
        self.browser.allow_clipboard(self.site.origin, allowed)

    def clipboard_text(self):
        return self.js("return navigator.clipboard.readText().catch(e => '! ' + e);")

    def put_on_clipboard(self, text):
        self.js("return navigator.clipboard.writeText(arguments[0]);", text)

    def test_the_link_command_puts_the_address_on_the_clipboard_and_says_so(self):
        self.allow_clipboard(True)
        self.put_on_clipboard("something else")
        self.press("link")
        self.assertEqual(self.wait_for_box(), ["QMW260", LINK_MESSAGE, ["OK"], False])
        self.assertEqual(self.clipboard_text(), web_e2e.ARGS.online_url)
        self.assertBoxOnTop()
        # The window is disabled while the box shows: a click does not reach it.
        with self.assertRaises(ClickIntercepted):
            self.button("button1").click()
        self.box_button("OK").click()
        self.wait_until(lambda: not self.box(), "the box to go")
        self.assertEqual(self.focused_button_name(), "link", "the focus is back where it was")
        self.assertSurface(expected_surface(), what="the drawing area, untouched by the box")

    def test_assistive_technology_hears_the_box_as_a_dialog_described_by_its_text(self):
        close_box = ".qmw-titlebar .qmw-close"
        self.assertEqual(self.accessible(close_box), ("button", "Close", ""))
        self.allow_clipboard(False)
        self.press("link")
        self.wait_for_box()
        self.assertEqual(self.accessible(".qmw-box"),
                         ("alertdialog", "QMW260", " ".join(ERROR_TEXT.split())))
        self.assertEqual(self.accessible(".qmw-box " + close_box), ("button", "Close", ""))

    def focused_text(self):
        return self.js("return document.activeElement.textContent")

    def accessible(self, selector):
        return self.browser.accessible(self.browser.find_element(By.CSS_SELECTOR, selector))

    def test_escape_and_the_close_button_dismiss_the_message_box(self):
        self.allow_clipboard(True)
        for dismiss in (lambda: self.keys(Keys.ESCAPE),
                        lambda: self.browser.find_element(
                            By.CSS_SELECTOR, ".qmw-box .qmw-close").click(),
                        lambda: self.keys(Keys.RETURN)):
            self.press("link")
            self.wait_for_box()
            dismiss()
            self.wait_until(lambda: not self.box(), "the box to go")

    def test_a_refused_clipboard_gives_the_error_box_whose_ok_carries_on(self):
        self.allow_clipboard(False)
        self.press("link")
        self.assertEqual(self.wait_for_box(), ["QMW260", ERROR_TEXT, ["OK", "Cancel"], True])
        self.assertEqual(self.focused_text(), "OK", "the focus starts on OK")
        self.assertBoxOnTop()
        self.box_button("OK").click()
        self.wait_until(lambda: not self.box(), "the error box to go")
        # The rest of the handler was abandoned: no message follows, and the window works.
        self.press("button1")
        self.wait_for_surface(expected_surface("button1"), "Button1's lines after OK")
        self.assertIsNone(self.box())

    def test_a_box_keeps_the_focus_while_it_shows(self):
        # Tab and Shift+Tab go round its buttons, and a press on its text or beside it leaves
        # the focus where it was. The error box at the start, from a drawing area too large,
        # needs no refusal of the browser's.
        self.press("quit")
        self.wait_for_end()
        self.put_settings_file(b"[DrawingArea]\r\nWidth=9000\r\n")
        self.start_again()
        self.wait_for_box()
        seen = []
        for step in (lambda: self.keys(Keys.TAB), lambda: self.keys(Keys.TAB),
                     lambda: self.keys_with(Keys.SHIFT, Keys.TAB)):
            step()
            seen.append(self.focused_text())
        self.assertEqual(seen, ["Cancel", "OK", "Cancel"])
        box, text = self.js("return ['.qmw-box', '.qmw-box-text'].map(s =>"
                            " document.querySelector(s).getBoundingClientRect())")
        for what, x, y in (("its text", text["x"] + 2, text["y"] + 2),
                           ("beside it", box["right"] + 10, box["y"] + 10)):
            self.browser.click_at(x, y)
            self.assertEqual(self.focused_text(), "Cancel", f"after a press on {what}")

    def test_cancel_in_the_error_box_ends_the_program_at_once(self):
        self.allow_clipboard(False)
        self.press("button3", "link")
        self.wait_for_box()
        self.box_button("Cancel").click()
        ended = "QMW260 was ended by Cancel in its error box, without writing its settings."
        self.assertEqual(self.wait_for_end(), [1, ended])
        self.assertNoticeShows(ended)
        self.assertIsNone(self.settings_file(), "the closing handler did not run")
        self.assertEqual(self.js("return document.querySelectorAll('.qmw-window').length"), 0)
        self.start_again()
        self.wait_for_window()
        self.assertSurface(expected_surface(), what="the drawing area of the new start")


if __name__ == "__main__":
    web_e2e.main()
