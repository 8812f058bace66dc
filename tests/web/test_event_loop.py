"""The program's event loop in the page: while nothing happens it waits, using no processor
time, and a task posted from a handler runs at the loop's next turn without waiting for another
event (web_loop_probe, whose button posts a task that paints its image red)."""

import time

import web_e2e
from web_e2e import By

IDLE_SECONDS = 1.0


class EventLoop(web_e2e.PageTest):
    def test_while_nothing_happens_the_loop_waits_without_using_the_processor(self):
        time.sleep(0.2)  # the start's own work done
        before = self.browser.script_seconds()
        time.sleep(IDLE_SECONDS)
        used = self.browser.script_seconds() - before
        self.assertLess(used, 0.05 * IDLE_SECONDS, f"{used:.3f} s of script while idle")

    def test_a_task_posted_from_a_handler_runs_without_waiting_for_another_event(self):
        self.browser.navigate(self.site.origin + "/index.html?program=web_loop_probe")
        red = bytes([255, 0, 0])
        self.wait_until(lambda: self.js("return !!document.querySelector('.qmw-window canvas')")
                        and self.canvas()[2][:3] == b"\xff\xff\xff", "the white image")
        self.browser.find_element(By.CSS_SELECTOR, ".qmw-window button.qmw-button").click()
        self.wait_until(lambda: self.canvas()[2] == red * 40 * 40, "the posted task's red",
                        seconds=5)


if __name__ == "__main__":
    web_e2e.main()
