"""The browser build's figures for report.py, measured in headless Chromium on pages served from
127.0.0.1: the fast run of web_fast_run_probe against its floor, the XOR lines of
web_canvas_probe against the native build's, the page's load to its first frame with the
drawing area against a bare page with a canvas of the same size, and the size of every file a
visitor downloads, compressed.
"""

import gzip
import os
import re
import statistics
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "scripts", "lib"))
import browsers  # noqa: E402  (found through the path just set)
from report import FAST_RUN_FLOOR_MS, comparison_row, row  # noqa: E402

LINE_RUNS = 5
DOWNLOAD_GOAL_KB = 400

# A page with nothing but a canvas of the drawing area's size, painted white by a script, and
# the same mark at its first frame.
BARE_PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>bare</title></head><body>
<canvas width="300" height="200"></canvas><script>
const c = document.querySelector('canvas').getContext('2d');
c.fillStyle = '#fff'; c.fillRect(0, 0, 300, 200);
requestAnimationFrame(() => performance.mark('qmw260-first-frame'));
</script></body></html>
"""


class Browser:
    def __init__(self, site):
        self.site = browsers.Site(site)
        self.browser = browsers.start("chromium")
        self.printed = []

    def close(self):
        self.browser.close()
        self.site.close()

    def open_program(self, program):
        """Opens the page with the program and an empty settings store."""
        browsers.empty_store(self.browser, self.site.origin)
        self.browser.logs()
        self.printed = []
        self.browser.navigate(f"{self.site.origin}/index.html?program={program}")

    def wait_for_lines(self, prefix, count, seconds):
        """The values of the first count lines that the program printed with the prefix."""
        deadline = time.monotonic() + seconds
        pattern = re.compile(rf"^{re.escape(prefix)} ([0-9.]+)")
        while time.monotonic() < deadline:
            self.printed += [float(m.group(1)) for line in self.browser.logs()
                             if (m := pattern.match(line))]
            if len(self.printed) >= count:
                return self.printed[:count]
            time.sleep(0.2)
        sys.exit(f"web_figures.py: the page printed no {count} lines of {prefix} within {seconds} s")

    def first_frame_ms(self, url):
        self.browser.navigate(url)
        return self.wait_for_first_frame()

    def wait_for_first_frame(self):
        """The time from the page's start to its first frame, in ms."""
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            mark = self.browser.script(
                "const m = performance.getEntriesByName('qmw260-first-frame');"
                "return m.length ? m[0].startTime : null;")
            if mark is not None:
                return mark
            time.sleep(0.01)
        sys.exit(f"web_figures.py: {self.browser.script('return location.href')} showed no "
                 "first frame")

    def downloads(self, site):
        """The files the page loaded (itself included), as paths in the site's directory."""
        urls = self.browser.script(
            "return [location.href].concat(performance.getEntriesByType('resource')"
            ".map(e => e.name));")
        paths = []
        for url in urls:
            path = urllib.parse.urlparse(url).path.lstrip("/") or "index.html"
            full = os.path.join(site, path)
            if os.path.isfile(full) and full not in paths:
                paths.append(full)
        return paths


def gzip_size(path):
    with open(path, "rb") as f:
        return len(gzip.compress(f.read(), compresslevel=9))


def rows(site, native_ns_per_pixel, runs):
    """The table's rows of the browser build, whose page and probes are in site."""
    browser = Browser(site)
    try:
        browser.open_program("web_fast_run_probe")
        fast_runs = browser.wait_for_lines("fast_run_ms", 5, 120)
        # A page load now and then runs slow throughout (the machine, or the browser's own
        # work at start): the median of a few loads, as for the other figures.
        line_runs = []
        for _ in range(LINE_RUNS):
            browser.open_program("web_canvas_probe")
            line_runs += browser.wait_for_lines("xor_lines_ns_per_pixel", 1, 120)

        browser.open_program("QMW260")
        browser.wait_for_first_frame()
        files = browser.downloads(site)
        with tempfile.TemporaryDirectory(prefix="qmw260-bare-page-") as bare_dir:
            with open(os.path.join(bare_dir, "index.html"), "w", encoding="utf-8") as f:
                f.write(BARE_PAGE)
            bare = browsers.Site(bare_dir)
            ours, reference = [], []
            for i in range(runs):  # in turns, so that a slow patch of the machine hits both
                pair = [(ours, browser.site.origin + "/index.html"),
                        (reference, bare.origin + "/index.html")]
                for times, url in pair if i % 2 == 0 else reversed(pair):
                    times.append(browser.first_frame_ms(url))
            bare.close()
    finally:
        browser.close()

    fast = statistics.median(fast_runs)
    ns_per_pixel = statistics.median(line_runs)
    first_frame, bare_frame = statistics.median(ours), statistics.median(reference)
    size = sum(gzip_size(f) for f in files) / 1000
    raw = sum(os.path.getsize(f) for f in files) / 1000
    names = ", ".join(os.path.basename(f) for f in files)
    return [
        row(f"browser: fast animation run in headless Chromium (median of {len(fast_runs)})",
            f"{fast:.0f} ms", f"{FAST_RUN_FLOOR_MS:.0f} ms", f"{fast / FAST_RUN_FLOOR_MS:.3f} ×",
            "≤ 1.05 ×", fast <= 1.05 * FAST_RUN_FLOOR_MS),
        row(f"browser: XOR lines, time per pixel drawn, against the native build (median of "
            f"{len(line_runs)} page loads)",
            f"{ns_per_pixel:.3f} ns", f"{native_ns_per_pixel:.3f} ns",
            f"{ns_per_pixel / native_ns_per_pixel:.2f} ×", "≤ 2 ×",
            ns_per_pixel <= 2 * native_ns_per_pixel),
        row(f"browser: what a visitor downloads, gzip -9 ({names}; {raw:.0f} kB as they are)",
            f"{size:.0f} kB", f"{DOWNLOAD_GOAL_KB} kB", f"{size / DOWNLOAD_GOAL_KB:.2f} ×",
            f"≤ {DOWNLOAD_GOAL_KB} kB", size <= DOWNLOAD_GOAL_KB),
        comparison_row(f"browser: from the page's start to its first frame with the drawing "
                       f"area, against a bare page with a canvas (median of {runs})",
                       f"{first_frame:.1f} ms", f"{bare_frame:.1f} ms",
                       f"{first_frame / bare_frame:.2f} ×"),
    ]
