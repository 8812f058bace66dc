"""The page's directory served on 127.0.0.1, and Debian's Chromium, headless, driven through
chromedriver (Python's Selenium): shared by the browser tests (tests/web) and scripts/bench.

Chromium and its driver are those on the PATH, or those that QMW260_CHROMIUM and
QMW260_CHROMEDRIVER name. Nothing downloads a browser of its own.
"""

import functools
import http.server
import os
import shutil
import tempfile
import threading

CHROMIUM = ("QMW260_CHROMIUM", ("chromium", "chromium-browser"))
CHROMEDRIVER = ("QMW260_CHROMEDRIVER", ("chromedriver",))


def find_program(setting, names):
    """The program the environment variable names, or the first of the names on the PATH."""
    if os.environ.get(setting):
        return os.environ[setting]
    return next(filter(None, map(shutil.which, names)), None)


def missing():
    """What of the browser and its driver cannot be found, as a sentence; None when both are."""
    for setting, names in (CHROMIUM, CHROMEDRIVER):
        if not find_program(setting, names):
            return f"none of {', '.join(names)} found (or set {setting})"
    return None


class Site:
    """A directory served on a free port of 127.0.0.1, until closed; nothing is cached."""

    def __init__(self, directory):
        class Quiet(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def end_headers(self):
                self.send_header("Cache-Control", "no-store")
                super().end_headers()

        handler = functools.partial(Quiet, directory=directory)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.origin = f"http://127.0.0.1:{self.server.server_port}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def start(scale=1, text_size=16, logs=False):
    """Chromium, headless, with a new profile (driver.profile_dir, for the caller to remove)
    and nothing of its own on the network; scale is the device pixel ratio, text_size the
    default text size in CSS pixels that the user may choose, and logs keeps the page's console
    for driver.get_log("browser")."""
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = find_program(*CHROMIUM)
    profile = tempfile.mkdtemp(prefix="qmw260-chromium-")
    for flag in ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-sync",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-quic", "--window-size=1280,800", f"--user-data-dir={profile}",
                 f"--force-device-scale-factor={scale}"]:
        options.add_argument(flag)
    # Chromium does not start as root without this, which turns off its own protection.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.add_experimental_option("prefs", {"webkit.webprefs.default_font_size": text_size})
    if logs:
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    driver = webdriver.Chrome(service=Service(find_program(*CHROMEDRIVER)), options=options)
    driver.profile_dir = profile
    return driver


def empty_store(driver, origin):
    """Empties the page's settings store on a page of the site that runs no program, and stays
    there: leaving a page with the program closes it, and its closing writes the settings."""
    driver.get(origin + "/qmw260.css")
    driver.execute_script("localStorage.clear()")


def stop(driver):
    driver.quit()
    shutil.rmtree(driver.profile_dir, ignore_errors=True)
