"""The page as an app of the browser: a visit logs nothing (the missing icon was the one error of
a visit before), the page names the program's icon, the manifest passes the browser's own check
that the page can be installed, a page visited once starts and draws with its server gone, and
a new build's files replace the kept ones.

Each test serves a copy of the site of its own on an origin of its own, as the service worker
and the files it keeps belong to the origin. The manifest's check asks Chromium through its
DevTools protocol, which the other engines lack; the rest holds in every engine with service
workers. A new build is the copy with a changed file and the service worker written for it by
the build's own step (cmake/WebServiceWorker.cmake, with the CMake that QMW260_CMAKE names)."""

import base64
import json
import os
import re
import shutil
import subprocess
import tempfile

import web_e2e
from web_e2e import ROOT, browsers, expected_surface

ICONS = os.path.join(ROOT, "packaging", "icons")
WORKER = "qmw260-sw.js"
# What the new build changes, where a visitor sees it.
NEW_DESKTOP = ".desktop { background: rgb(18, 52, 86); }"


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Offline(web_e2e.PageTest):
    @classmethod
    def setUpClass(cls):
        cls.browser = browsers.start(web_e2e.ARGS.engine, seconds=web_e2e.WAIT_SECONDS)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()

    def setUp(self):
        pass  # each test visits a copy of its own

    def visit(self, cache_control="no-store"):
        """A first visit to a copy of the site, served on an origin of its own, whose settings
        store is therefore empty; cache_control is what the server says of caching."""
        copy = tempfile.mkdtemp(prefix="qmw260-site-")
        self.addCleanup(shutil.rmtree, copy, ignore_errors=True)
        self.copy = os.path.join(copy, "site")
        shutil.copytree(web_e2e.ARGS.site, self.copy)
        self.site = browsers.Site(self.copy, cache_control)
        self.addCleanup(self.site.close)
        self.browser.navigate(self.site.origin + "/index.html")
        self.wait_for_window()

    # --- the service worker -----------------------------------------------------------------

    def caches(self):
        """Once the page's service worker is active and in charge of the page: the names of
        the caches of the origin."""
        self.wait_until(lambda: self.js("return !!navigator.serviceWorker.controller"),
                        "the service worker to take charge of the page")
        return self.js("return navigator.serviceWorker.ready.then(() => caches.keys());")

    def kept_files(self, cache):
        """The files in the cache, by URL, their bytes."""
        files = self.js(
            "return caches.open(arguments[0]).then(async (cache) => {"
            "  const files = {};"
            "  for (const request of await cache.keys()) {"
            "    const bytes = new Uint8Array(await (await cache.match(request)).arrayBuffer());"
            "    files[request.url] = btoa(Array.from(bytes, b => String.fromCharCode(b)).join(''));"
            "  }"
            "  return files;"
            "});", cache)
        return {url: base64.b64decode(data) for url, data in files.items()}

    def worker_source(self):
        with open(os.path.join(self.copy, WORKER), encoding="utf-8") as f:
            return f.read()

    def kept_names(self):
        """The files the service worker of the copy keeps, as it lists them."""
        return json.loads(re.search(r"^const kKeptFiles = (\[.*\]);$", self.worker_source(),
                                    re.M).group(1))

    def cache_name(self):
        return re.search(r"^const kCacheName = '([^']+)';$", self.worker_source(), re.M).group(1)

    def assertKeepsTheCopy(self):
        """Only the copy's cache, and in it every file the worker keeps as the copy has it."""
        self.assertEqual(self.caches(), [self.cache_name()])
        kept = self.kept_files(self.cache_name())
        self.assertEqual(sorted(kept), sorted(f"{self.site.origin}/{name}"
                                              for name in self.kept_names()))
        stale = [name for name in self.kept_names()
                 if kept[f"{self.site.origin}/{name}"] != read(os.path.join(self.copy, name))]
        self.assertEqual(stale, [], "kept files that are not the copy's")

    def build_anew(self):
        """The copy as a new build makes it: the page with a changed style, and the service
        worker written for the files as they are now."""
        page = os.path.join(self.copy, "index.html")
        with open(page, encoding="utf-8") as f:
            text = f.read()
        with open(page, "w", encoding="utf-8") as f:
            f.write(text.replace("</head>", f"<style>{NEW_DESKTOP}</style>\n</head>"))
        subprocess.run([os.environ.get("QMW260_CMAKE", "cmake"), f"-DQMW260_SITE={self.copy}",
                        f"-DQMW260_KEPT_FILES={','.join(self.kept_names())}",
                        "-DQMW260_WORKER_TEMPLATE=" + os.path.join(
                            ROOT, "src", "platform", "web", "site", "qmw260-sw.js.in"),
                        "-P", os.path.join(ROOT, "cmake", "WebServiceWorker.cmake")], check=True)

    def desktop_background(self):
        return self.js("return getComputedStyle(document.getElementById('desktop')).background"
                       "Color")

    # --- the tests --------------------------------------------------------------------------

    def test_a_visit_logs_nothing(self):
        self.browser.logs()  # what the tests before left
        self.visit()
        self.caches()  # the manifest named and the worker registered, late in the visit
        self.assertEqual(self.browser.logs(), [])

    def test_the_page_names_the_programs_icon(self):
        self.visit()
        icons = self.js("return [...document.querySelectorAll('link[rel=icon]')]"
                        ".map(l => l.getAttribute('href'))")
        self.assertEqual(icons, ["icons/qmw260.svg", "icons/qmw260-32.png"])
        self.assertEqual(read(os.path.join(self.copy, icons[0])),
                         read(os.path.join(ICONS, "com.example.QMW260.svg")))
        self.assertEqual(read(os.path.join(self.copy, icons[1])),
                         read(os.path.join(ICONS, "hicolor", "32x32", "com.example.QMW260.png")))

    def test_the_manifest_passes_the_browsers_check_for_an_installable_app(self):
        if web_e2e.ARGS.engine != "chromium":
            self.skipTest("the check is Chromium's, through its DevTools protocol")
        self.visit()
        self.caches()
        self.assertEqual(self.browser.page("Page.getInstallabilityErrors"),
                         {"installabilityErrors": []})
        found = self.browser.page("Page.getAppManifest")
        self.assertEqual(found["errors"], [])
        manifest = json.loads(found["data"])
        self.assertEqual((manifest["name"], manifest["display"]), ("QMW260", "standalone"))
        program_icons = {"icons/qmw260.svg": "com.example.QMW260.svg",
                         "icons/qmw260-256.png": "hicolor/256x256/com.example.QMW260.png",
                         "icons/qmw260-128.png": "hicolor/128x128/com.example.QMW260.png"}
        self.assertEqual([icon["src"] for icon in manifest["icons"]], list(program_icons))
        for src, icon in program_icons.items():
            self.assertEqual(read(os.path.join(self.copy, src)), read(os.path.join(ICONS, icon)))

    def test_a_page_visited_once_starts_and_draws_with_its_server_gone(self):
        self.visit()
        self.assertKeepsTheCopy()
        self.site.close()
        # The page as it was left, as the installed app opens it (the site's directory), and
        # as a link with a query of its own names it.
        for url in (self.site.origin + path for path in ("/index.html", "/", "/index.html?from=a")):
            self.browser.navigate(url)
            self.wait_for_window()
            self.press("button1", "button3")
            self.wait_for_surface(expected_surface("button1", "button3"),
                                  f"the drawing area of {url} without its server")

    def test_a_new_build_replaces_the_kept_files(self):
        # From a server that lets the browser keep the files for an hour, as many do: the new
        # build's worker must not take the old files from the browser's HTTP cache.
        self.visit(cache_control="max-age=3600")
        old_background = self.desktop_background()
        old_caches = self.caches()
        self.build_anew()
        self.assertNotEqual([self.cache_name()], old_caches)
        # The visit after the new build still shows the kept files, and meanwhile the browser
        # finds the new worker, which keeps the new files and drops the old.
        self.reload()
        self.assertEqual(self.desktop_background(), old_background)
        # (Only the names: opening a cache that the worker has just dropped would make it anew.)
        self.wait_until(lambda: self.caches() == [self.cache_name()],
                        "the new build's worker to keep its files")
        self.assertKeepsTheCopy()
        self.reload()
        self.assertEqual(self.desktop_background(), "rgb(18, 52, 86)")
        self.press("button2")
        self.wait_for_surface(expected_surface("button2"), "the drawing area of the new build")


if __name__ == "__main__":
    web_e2e.main()
