"""Prints the browser build's rows of report.py's table, measured in headless Chromium on pages
served from 127.0.0.1: the fast run of web_fast_run_probe against its floor, the XOR lines of
web_canvas_probe against the native build's, the page's load to its first frame with the
drawing area against a bare page with a canvas of the same size, at a first visit (the files
from the server) and at a later one (the files that the service worker keeps), and the size of
every file a first visit downloads, compressed. Run after report.py, whose rows these follow.
"""

import argparse
import contextlib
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
from report import (  # noqa: E402
    FAST_RUN_FLOOR_MS, comparison_row, load_times, row, xor_ns_per_pixel)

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

# The page that every timed load starts from: nothing of the page before (its closing, its
# garbage) then falls into the load timed.
NEUTRAL_PAGE = "<!DOCTYPE html><html><head><title>neutral</title></head><body></body></html>\n"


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

    def first_frame_ms(self, url, start):
        """The first frame of the page at url, loaded from the page at start."""
        self.browser.navigate(start)
        self.browser.navigate(url)
        return self.wait_for_first_frame()

    def first_visit_ms(self, url, start):
        """The first frame of the page at url as a first visit: without the service worker and
        the files it kept, which the page then registers and fills again."""
        self.browser.navigate(start)
        origin = urllib.parse.urlsplit(url)
        self.browser.page("Storage.clearDataForOrigin", {
            "origin": f"{origin.scheme}://{origin.netloc}",
            "storageTypes": "service_workers,cache_storage"})
        self.browser.navigate(url)
        ms = self.wait_for_first_frame()
        if self.delivered_by_worker():
            sys.exit(f"web_figures.py: {url} came from the service worker at a first visit")
        self.wait_for_service_worker()
        return ms

    def later_visit_ms(self, url, start):
        """The first frame of the page at url with its files kept by the service worker."""
        ms = self.first_frame_ms(url, start)
        if not self.delivered_by_worker():
            sys.exit(f"web_figures.py: {url} did not come from the service worker at a later visit")
        return ms

    def delivered_by_worker(self):
        """Whether the program's .wasm came from the cache of the page's service worker."""
        return self.browser.script(
            "return performance.getEntriesByType('resource').some(e =>"
            " e.name.endsWith('.wasm') && e.deliveryType === 'cache-storage');")

    def wait_for_service_worker(self):
        """Waits until the page's service worker is active, the page's files kept."""
        self.browser.script("return navigator.serviceWorker.ready.then(() => null);")

    def kept_files(self):
        """The URLs of the files that the page's service worker keeps, and its own."""
        return self.browser.script(
            "return (async () => {"
            "  const registration = await navigator.serviceWorker.ready;"
            "  const urls = [registration.active.scriptURL];"
            "  for (const name of await caches.keys())"
            "    for (const request of await (await caches.open(name)).keys()) urls.push(request.url);"
            "  return urls;"
            "})();")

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
        """The files of a first visit, as paths in the site's directory: those the page loaded
        (itself included), and those its service worker keeps (itself included)."""
        urls = self.browser.script(
            "return [location.href].concat(performance.getEntriesByType('resource')"
            ".map(e => e.name));") + self.kept_files()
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


def first_frames(browser, site, runs):
    """The page's first frames at first visits, on an origin of their own, and at later visits,
    on the browser's, and those of the bare page, each load from a neutral page, in ms, by
    ("first", "later" or "bare", whether in a new tab). The browser's own tab has run the page
    many times; a new tab starts a renderer afresh, as a visitor's new tab does."""
    with tempfile.TemporaryDirectory(prefix="qmw260-bare-page-") as bare_dir, \
            tempfile.TemporaryDirectory(prefix="qmw260-neutral-page-") as neutral_dir:
        with open(os.path.join(bare_dir, "index.html"), "w", encoding="utf-8") as f:
            f.write(BARE_PAGE)
        with open(os.path.join(neutral_dir, "index.html"), "w", encoding="utf-8") as f:
            f.write(NEUTRAL_PAGE)
        sites = [browsers.Site(d) for d in (site, bare_dir, neutral_dir)]
        try:
            first_site, bare, neutral = (s.origin + "/index.html" for s in sites)
            kinds = [("first", browser.first_visit_ms, first_site),
                     ("later", browser.later_visit_ms, browser.site.origin + "/index.html"),
                     ("bare", browser.first_frame_ms, bare)]
            loads = [(kind, load, url, new_tab)
                     for new_tab in (False, True) for kind, load, url in kinds]
            times = {(kind, new_tab): [] for kind, _, _, new_tab in loads}
            for i in range(runs):  # in turns, so that a slow patch of the machine hits each
                turn = i % len(loads)
                for kind, load, url, new_tab in loads[turn:] + loads[:turn]:
                    with browser.browser.new_tab() if new_tab else contextlib.nullcontext():
                        times[kind, new_tab].append(load(url, neutral))
        finally:
            for s in sites:
                s.close()
    return times


def asyncify_row(site):
    """The program's .wasm against the same link with Asyncify instrumenting nothing."""
    ours, plain = (os.path.join(site, f"{name}.wasm")
                   for name in ("QMW260", "web_wasm_without_asyncify"))
    kb = lambda size: f"{size / 1000:.0f} kB"
    return comparison_row(
        "browser: QMW260.wasm against the same link with Asyncify instrumenting nothing (which "
        f"then cannot wait; gzip -9: {kb(gzip_size(ours))} against {kb(gzip_size(plain))})",
        kb(os.path.getsize(ours)), kb(os.path.getsize(plain)),
        f"{os.path.getsize(ours) / os.path.getsize(plain):.2f} ×")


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
        browser.wait_for_service_worker()
        files = browser.downloads(site)
        frames = first_frames(browser, site, runs)
    finally:
        browser.close()

    fast = statistics.median(fast_runs)
    ns_per_pixel = statistics.median(line_runs)
    size = sum(gzip_size(f) for f in files) / 1000
    raw = sum(os.path.getsize(f) for f in files) / 1000
    names = ", ".join(os.path.relpath(f, site) for f in files)
    wasm = next(os.path.getsize(f) for f in files if f.endswith(".wasm")) / 1000
    return [
        row(f"browser: fast animation run in headless Chromium (median of {len(fast_runs)})",
            f"{fast:.0f} ms", f"{FAST_RUN_FLOOR_MS:.0f} ms", f"{fast / FAST_RUN_FLOOR_MS:.3f} ×",
            "≤ 1.05 ×", fast <= 1.05 * FAST_RUN_FLOOR_MS),
        row(f"browser: XOR lines, time per pixel drawn, against the native build (median of "
            f"{len(line_runs)} page loads)",
            f"{ns_per_pixel:.3f} ns", f"{native_ns_per_pixel:.3f} ns",
            f"{ns_per_pixel / native_ns_per_pixel:.2f} ×", "≤ 2 ×",
            ns_per_pixel <= 2 * native_ns_per_pixel),
        row(f"browser: what a first visit downloads, gzip -9 ({names}; {raw:.0f} kB as they "
            f"are, the .wasm {wasm:.0f} kB)",
            f"{size:.0f} kB", f"{DOWNLOAD_GOAL_KB} kB", f"{size / DOWNLOAD_GOAL_KB:.2f} ×",
            f"≤ {DOWNLOAD_GOAL_KB} kB", size <= DOWNLOAD_GOAL_KB),
        *first_frame_rows(frames),
        asyncify_row(site),
    ]


VISITS = {"first": "a first visit (the files from the server)",
          "later": "a later visit (the files that the service worker keeps)"}


def first_frame_rows(frames):
    """The page's start to its first frame with the drawing area, from a neutral page, against
    the bare page's; and, for comparison, the same in new tabs."""
    result = []
    for new_tab in (False, True):
        bare_frame = statistics.median(frames["bare", new_tab])
        where = " in a new tab" if new_tab else ""
        for visit, words in VISITS.items():
            times = frames[visit, new_tab]
            ms = statistics.median(times)
            figures = (f"browser: from the page's start to its first frame with the drawing "
                       f"area, at {words},{where}{',' if new_tab else ''} against a bare "
                       f"page with a canvas{where} (median of {len(times)})",
                       f"{ms:.1f} ms", f"{bare_frame:.1f} ms", f"{ms / bare_frame:.2f} ×")
            result.append(comparison_row(*figures) if new_tab else
                          row(*figures, "≤ 1.5 ×", ms <= 1.5 * bare_frame))
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--site", required=True,
                        help="the browser build's site, its probes included")
    parser.add_argument("--canvas", required=True,
                        help="JSON output of bench_canvas, for the native build's XOR lines")
    parser.add_argument("--runs", type=int, default=41,
                        help="loads of each page for its first frame")
    args = parser.parse_args()
    print("\n".join(rows(args.site, xor_ns_per_pixel(load_times(args.canvas)), args.runs)))


if __name__ == "__main__":
    main()
