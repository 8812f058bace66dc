"""The keyboard in the page: the first focus on "Prep Paste URL", Tab and Shift+Tab through
the design's tab order and on to the rest of the page, and Space, Return and the keypad's Enter
pressing the focused button."""

import web_e2e
from web_e2e import BUTTONS, Keys, expected_surface

# The buttons in the design's tab order, then the text box.
TAB_ORDER = list(BUTTONS) + ["textarea"]
# What the focus reaches after the window: the settings file's text in the page's panel.
PANEL = "settings-text"


class Keyboard(web_e2e.PageTest):
    def test_tab_goes_through_the_tab_order_and_on_to_the_panel_and_shift_tab_back(self):
        after_link = TAB_ORDER[TAB_ORDER.index("link") + 1:] + [PANEL]
        seen = []
        for _ in after_link:
            self.keys(Keys.TAB)
            seen.append(self.focused_button_name())
        self.assertEqual(seen, after_link, "Tab from the last control goes on to the panel")
        seen = []
        for _ in TAB_ORDER:
            self.keys_with(Keys.SHIFT, Keys.TAB)
            seen.append(self.focused_button_name())
        self.assertEqual(seen, list(reversed(TAB_ORDER)), "Shift+Tab from the panel")
        self.keys_with(Keys.SHIFT, Keys.TAB)
        self.assertFalse(self.js("return document.querySelector('.qmw-window')"
                                 ".contains(document.activeElement)"),
                         "Shift+Tab from the first control leaves the window")

    def test_space_return_and_enter_press_the_focused_button(self):
        for _ in range(TAB_ORDER.index("button1") - TAB_ORDER.index("link")):
            self.keys(Keys.TAB)
        self.keys(Keys.SPACE)
        self.wait_for_surface(expected_surface("button1"), "Button1's lines after Space")
        self.keys(Keys.TAB, Keys.RETURN)
        self.wait_for_surface(expected_surface("button1", "button2"), "after Tab and Return")
        self.keys(Keys.TAB, Keys.ENTER)
        self.wait_for_surface(expected_surface("button1", "button2", "button3"),
                              "after Tab and the keypad's Enter")
        self.assertEqual(self.focused_button_name(), "button3")

    def test_space_right_after_start_runs_the_link_command(self):
        self.keys(Keys.SPACE)
        caption, text, _, _ = self.wait_for_box()
        self.assertTrue(text.startswith("A URL has been copied to your clipboard."), text)


if __name__ == "__main__":
    web_e2e.main()
