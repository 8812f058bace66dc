"""Photographs QMW260's page in headless Chromium: opens it with an empty settings store,
clicks the given points of the window's client area, one after the other, and saves a picture
of the whole page.

    page_screenshot.py SITE PICTURE X,Y...
"""

import os
import sys
import time

from selenium.webdriver.common.action_chains import ActionChains

import headless_chromium


def main():
    site, picture, *points = sys.argv[1:]
    server = headless_chromium.Site(site)
    driver = headless_chromium.start()
    try:
        headless_chromium.empty_store(driver, server.origin)
        driver.get(server.origin + "/index.html")
        client = None
        for _ in range(200):
            client = driver.execute_script(
                "const c = document.querySelector('.qmw-window .qmw-client');"
                "return c && c.querySelector('canvas') ? c.getBoundingClientRect() : null;")
            if client:
                break
            time.sleep(0.05)
        if not client:
            sys.exit("page_screenshot.py: the program's window did not open")
        for point in points:
            x, y = (int(v) for v in point.split(","))
            actions = ActionChains(driver)
            actions.w3c_actions.pointer_action.move_to_location(
                round(client["left"]) + x, round(client["top"]) + y).click()
            actions.perform()
            time.sleep(0.3)
        # Away from the buttons, so that none is pictured as hovered or focused by the mouse.
        ActionChains(driver).w3c_actions.pointer_action.move_to_location(5, 5)
        time.sleep(0.5)
        driver.save_screenshot(picture)
    finally:
        headless_chromium.stop(driver)
        server.close()


if __name__ == "__main__":
    sys.path.insert(0, os.path.dirname(__file__))
    main()
