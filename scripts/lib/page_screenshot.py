"""Photographs QMW260's page in headless Chromium: opens it with an empty settings store,
clicks the given points of the window's client area, one after the other, and saves a picture
of the whole page.

    page_screenshot.py SITE PICTURE X,Y...
"""

import os
import sys
import time

import browsers


def main():
    site, picture, *points = sys.argv[1:]
    server = browsers.Site(site)
    browser = browsers.start("chromium")
    try:
        browsers.empty_store(browser, server.origin)
        browser.navigate(server.origin + "/index.html")
        client = None
        for _ in range(200):
            client = browser.script(
                "const c = document.querySelector('.qmw-window .qmw-client');"
                "return c && c.querySelector('canvas') ? c.getBoundingClientRect() : null;")
            if client:
                break
            time.sleep(0.05)
        if not client:
            sys.exit("page_screenshot.py: the program's window did not open")
        for point in points:
            x, y = (int(v) for v in point.split(","))
            browser.click_at(round(client["left"]) + x, round(client["top"]) + y)
            time.sleep(0.3)
        # Away from the buttons, so that none is pictured as hovered or focused by the mouse.
        browser.move_mouse_to(5, 5)
        time.sleep(0.5)
        with open(picture, "wb") as f:
            f.write(browser.viewport_png())
    finally:
        browser.close()
        server.close()


if __name__ == "__main__":
    sys.path.insert(0, os.path.dirname(__file__))
    main()
