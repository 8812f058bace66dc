"""The page as a visitor meets it: it says what QMW260 is, with what each button does a click
away, as the README's table says; a load that fails names the file and the server's answer,
and "Start again" loads afresh."""

import os
import re
import tempfile

import web_e2e
from web_e2e import By, browsers


def readme_buttons():
    """The README's table of the buttons: the text of each cell, row after row."""
    with open(os.path.join(web_e2e.ROOT, "README.md"), encoding="utf-8") as f:
        section = f.read().split("\n## The buttons\n", 1)[1].split("\n#", 1)[0]
    rows = [[cell.strip().replace("`", "") for cell in line.strip("|").split("|")]
            for line in section.splitlines() if line.startswith("|")]
    return [row for row in rows if not re.fullmatch(r"[-| :]*", "".join(row))]


class WhatItIs(web_e2e.PageTest):
    def test_one_heading_one_sentence_and_the_buttons_a_click_away(self):
        self.assertEqual(self.js("return [...document.querySelectorAll('h1')]"
                                 ".map(h => h.innerText)"), ["QMW260"])
        sentence = self.browser.find_element(By.CSS_SELECTOR, ".intro p").text
        self.assertEqual(sentence.count(". "), 0, sentence)
        self.assertIn("exclusive-or pen", sentence)
        table = self.browser.find_element(By.CSS_SELECTOR, ".intro table")
        self.assertFalse(self.shown(table))
        self.browser.find_element(By.CSS_SELECTOR, ".intro summary").click()
        self.assertTrue(self.shown(table))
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


class Loading(web_e2e.PageTest):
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
                    self.assertEqual(self.wait_for_end()[1],
                                     f"{missing} could not be loaded: 404 Not Found")
                    link(missing)
                    self.start_again()
                    self.wait_for_window()
                    self.press("quit")
                    self.wait_for_end()
                finally:
                    site.close()

    def site_directory(self):
        return os.path.abspath(web_e2e.ARGS.site)


if __name__ == "__main__":
    web_e2e.main()
