"""The browsers that QMW260's page is tested in, each driven through its own protocol, all from
Debian's packages and nothing downloaded: Chromium (its DevTools protocol), Firefox ESR (the
WebDriver BiDi it serves itself) and WebKitGTK, Safari's engine (WebKitWebDriver with its
MiniBrowser, on a private X server). Shared by the browser tests (tests/web), scripts/bench and
scripts/screenshot.

    browser = browsers.start("firefox")
    browser.navigate(url); browser.find_element(By.ID, "start-again").click()
    browser.script("return document.title"); browser.close()
"""

from .browser import (By, ClickIntercepted, Element, Keys, NoSuchElement,  # noqa: F401
                      ScriptError, Unsupported, device_pixels_of)
from .chromium import Chromium
from .firefox import Firefox
from .webkit import WebKit
from .local import Site  # noqa: F401

ENGINES = {"chromium": Chromium, "firefox": Firefox, "webkit": WebKit}


def missing(engine):
    """Why the engine cannot run here, as a sentence; None when it can."""
    return ENGINES[engine].missing()


def start(engine="chromium", scale=1, text_size=16, seconds=20):
    """The engine's browser with one page on a new profile: scale is the device pixel ratio,
    text_size the default text size in CSS pixels that the user may choose, seconds how long
    a command may take."""
    return ENGINES[engine](scale, text_size, seconds)


def empty_store(browser, origin):
    """Empties the page's settings store on a page of the site that runs no program, and stays
    there: leaving a page with the program closes it, and its closing writes the settings."""
    browser.navigate(origin + "/qmw260.css")
    browser.script("localStorage.clear()")
