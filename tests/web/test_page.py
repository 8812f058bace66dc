"""The page as a visitor meets it: a load that fails names the file and the server's answer,
and "Start again" loads afresh."""

import os
import tempfile

import web_e2e
from web_e2e import browsers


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
