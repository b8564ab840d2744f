#!/usr/bin/env python3
"""gamehost run --viewer's page in a real browser: Debian's headless Chromium, driven through its
chromedriver. Each page is loaded from a file: URL and must load nothing else and log no error;
window.viewer must move through the run, the links and the keys must move the slider, and the
last frame must say what gamehost run reported. A hostile name stays text.

Usage: viewer_browser_test.py GAMEHOST DIST_DIR PROBE_MODULE [unittest arguments]
"""

import csv
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

GAMEHOST, DIST, PROBE = sys.argv[1:4]
CHROMIUM = os.environ.get("VIEWER_CHROMIUM", "/usr/bin/chromium")
CHROMEDRIVER = os.environ.get("VIEWER_CHROMEDRIVER", "/usr/bin/chromedriver")
WAIT = 30  # seconds at most for what a test waits for; it goes on as soon as it is there

_driver = None
_profile = None


def setUpModule():
    global _driver, _profile
    _profile = tempfile.mkdtemp(prefix="viewer-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--user-data-dir=" + _profile, "--window-size=1400,1000",
                 # A request that slipped out would find no host; the log below still shows it.
                 "--host-resolver-rules=MAP * ~NOTFOUND"):
        options.add_argument(flag)
    if os.geteuid() == 0:  # Chromium's sandbox refuses to run as root
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    _driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    _driver.get("about:blank")  # away from whatever the browser opened with


def tearDownModule():
    if _driver:
        _driver.quit()
    shutil.rmtree(_profile, ignore_errors=True)


def play(module, out_dir, name, scenario=None, more=()):
    """Runs gamehost with --viewer and --timeline; returns (stdout, page, table rows)."""
    page = os.path.join(out_dir, name + ".html")
    table = os.path.join(out_dir, name + ".csv")
    args = [GAMEHOST, "run", module, "--viewer", page, "--timeline", table]
    if scenario:
        args += ["--scenario", scenario]
    done = subprocess.run(args + list(more), capture_output=True, text=True, check=False)
    if done.returncode != 0:
        raise AssertionError("gamehost run failed (%d): %s" % (done.returncode, done.stderr))
    with open(table, newline="", encoding="utf-8") as f:
        rows = list(csv.DictReader(f))
    return done.stdout, page, rows


def open_page(path):
    """Loads the page and waits for its first frame; returns what it requested and logged."""
    _driver.get_log("performance")  # drop what earlier pages left
    _driver.get_log("browser")
    url = "file://" + os.path.abspath(path)
    _driver.get(url)
    WebDriverWait(_driver, WAIT).until(
        lambda d: d.execute_script("return document.documentElement.dataset.ready === 'true'"))
    # Every request made for the page or by it: its document is the page (the browser's own
    # pages, such as the one it opened with, have theirs).
    requests = []
    for entry in _driver.get_log("performance"):
        message = json.loads(entry["message"])["message"]
        if (message["method"] == "Network.requestWillBeSent" and
                message["params"].get("documentURL") == url):
            requests.append(message["params"]["request"]["url"])
    return url, requests, _driver.get_log("browser")


def js(script, *args):
    return _driver.execute_script(script, *args)


def holders_of(row, zones, nations):
    """Each zone's holder from a row of the table: the nation alone in it, None or 'contested'."""
    out = {}
    for zone in zones:
        inside = [n for n in nations if int(row.get("zone %s nation %d" % (zone, n)) or 0) > 0]
        out[zone] = inside[0] if len(inside) == 1 else None if not inside else "contested"
    return out


class PageOfARun:
    """What every bundled module's default game's page must do. Subclasses set MODULE, LIMIT."""

    MODULE = None
    LIMIT = 0  # bytes

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="viewer-test-")
        cls.out, cls.page, cls.rows = play(os.path.join(DIST, cls.MODULE + ".so"), cls.dir,
                                           cls.MODULE)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def setUp(self):
        self.url, self.requests, self.log = open_page(self.page)

    def index(self):
        return int(_driver.find_element(By.ID, "slider").get_attribute("value"))

    def test_loads_alone_without_an_error(self):
        self.assertEqual(self.requests, [self.url])
        self.assertEqual([e for e in self.log if e["level"] in ("SEVERE", "WARNING")], [])
        self.assertLess(os.path.getsize(self.page), self.LIMIT)
        print("\n%s: %d bytes, first frame %.0f ms after the navigation started" %
              (self.MODULE, os.path.getsize(self.page), js("return viewer.firstFrameMs")),
              file=sys.stderr)

    def test_set_tick_moves_units(self):
        ticks = js("return viewer.ticks")
        self.assertGreater(len(ticks), 10)
        js("viewer.setTick(arguments[0])", ticks[0])
        before = {u["id"]: (u["x"], u["y"]) for u in js("return viewer.units()")}
        js("viewer.setTick(arguments[0])", ticks[len(ticks) // 2])
        self.assertEqual(js("return viewer.tick"), ticks[len(ticks) // 2])
        after = {u["id"]: (u["x"], u["y"]) for u in js("return viewer.units()")}
        moved = [i for i in before.keys() & after.keys() if before[i] != after[i]]
        self.assertTrue(moved, "no unit moved between the two ticks")
        # Between two samples: the one at or before; before the first: the first.
        js("viewer.setTick(arguments[0])", ticks[3] - 1)
        self.assertEqual(js("return viewer.tick"), ticks[2])
        self.assertEqual(self.index(), 2)
        js("viewer.setTick(-5)")
        self.assertEqual(js("return viewer.tick"), ticks[0])

    def test_an_event_link_moves_the_slider_to_its_tick(self):
        ticks = js("return viewer.ticks")
        events = js("return viewer.events")
        self.assertTrue(events)
        links = _driver.find_elements(By.CSS_SELECTOR, "#events a")
        self.assertEqual(len(links), len(events))
        # The first sample at or after the event's tick: the world once the tick was played.
        for k in (0, len(events) - 1):
            links[k].click()
            at = min(i for i, t in enumerate(ticks) if t >= events[k]["tick"])
            self.assertEqual(self.index(), at)
            self.assertEqual(js("return viewer.tick"), ticks[at])
            current = _driver.find_elements(By.CSS_SELECTOR, "#events a.current")
            self.assertEqual(current, [links[k]])
        # Moved by other means, the last event at or before the tick is the current one.
        js("viewer.setTick(arguments[0])", events[0]["tick"] - 1)
        current = _driver.find_elements(By.CSS_SELECTOR, "#events a.current")
        earlier = [i for i, e in enumerate(events) if e["tick"] <= js("return viewer.tick")]
        self.assertEqual(current, [links[earlier[-1]]] if earlier else [])

    def test_a_slow_call_link_and_a_click_on_the_chart(self):
        ticks = js("return viewer.ticks")
        slowest = js("return viewer.slowest")
        # The calls timed are those of the sampled ticks.
        self.assertEqual(len(slowest), 10)
        self.assertTrue(all(s["tick"] in ticks for s in slowest), slowest)
        self.assertEqual([s["ns"] for s in slowest], sorted((s["ns"] for s in slowest),
                                                            reverse=True))
        _driver.find_elements(By.CSS_SELECTOR, "#slowest a")[0].click()
        self.assertEqual(js("return viewer.tick"), slowest[0]["tick"])
        # The middle of the chart's time axis is about the middle of the run.
        chart = _driver.find_element(By.ID, "chart")
        width = chart.size["width"]
        middle = 70 + (width - 70 - 12) / 2  # the chart's left and right margins
        ActionChains(_driver).move_to_element_with_offset(
            chart, int(middle - width / 2), 0).click().perform()
        half = (ticks[0] + ticks[-1]) / 2
        spacing = (ticks[-1] - ticks[0]) / (len(ticks) - 1)
        self.assertLess(abs(js("return viewer.tick") - half), 2 * spacing + 1)

    def test_the_zone_bands_show_each_samples_holder(self):
        ticks = js("return viewer.ticks")
        # The chart's layout: margins 70 and 12, the strength chart's 8 + 150 + 10 above the
        # bands, 14 high with 3 between.
        width = js("return document.getElementById('chart').clientWidth")
        for i in (1, len(ticks) // 2, len(ticks) - 2):
            js("viewer.setTick(arguments[0])", ticks[i])
            zones = js("return viewer.zones()")
            # The cursor away from the pixels read.
            js("viewer.setTick(arguments[0])", ticks[-1] if i < len(ticks) // 2 else ticks[0])
            middle = (ticks[i] + ticks[i + 1]) / 2
            x = 70 + (middle - ticks[0]) / (ticks[-1] - ticks[0]) * (width - 82)
            for z, zone in enumerate(zones):
                y = 168 + z * 17 + 7
                pixel = js("const c = document.getElementById('chart');"
                           "const r = c.width / c.clientWidth;"
                           "return Array.from(c.getContext('2d').getImageData("
                           "Math.round(arguments[0] * r), Math.round(arguments[1] * r), 1, 1)"
                           ".data.slice(0, 3));", x, y)
                expected = {None: [0xEE, 0xEE, 0xEE], "contested": [0x8C, 0x8C, 0x8C]}
                if zone["holder"] in expected:
                    self.assertEqual(pixel, expected[zone["holder"]], (ticks[i], zone))
                else:
                    self.assertNotIn(pixel, list(expected.values()) + [[255, 255, 255]],
                                     (ticks[i], zone))

    def test_the_wheel_zooms_a_drag_pans_a_double_click_fits(self):
        shot = "return document.getElementById('map').toDataURL()"
        whole = js(shot)
        mapped = _driver.find_element(By.ID, "map")
        js("arguments[0].dispatchEvent(new WheelEvent('wheel', {deltaY: -500, clientX: "
           "arguments[0].getBoundingClientRect().left + 200, clientY: "
           "arguments[0].getBoundingClientRect().top + 150, bubbles: true, cancelable: true}))",
           mapped)
        zoomed = js(shot)
        self.assertNotEqual(zoomed, whole)
        ActionChains(_driver).move_to_element(mapped).click_and_hold().move_by_offset(
            80, 40).release().perform()
        self.assertNotIn(js(shot), (whole, zoomed))
        ActionChains(_driver).double_click(mapped).perform()
        self.assertEqual(js(shot), whole)

    def test_the_keys_step_and_play(self):
        body = _driver.find_element(By.TAG_NAME, "body")
        last = len(js("return viewer.ticks")) - 1
        steps = [(Keys.END, last), (Keys.HOME, 0), (Keys.ARROW_RIGHT, 1),
                 (Keys.SHIFT + Keys.ARROW_RIGHT, 11), (Keys.ARROW_LEFT, 10),
                 (Keys.SHIFT + Keys.ARROW_LEFT, 0), (Keys.ARROW_LEFT, 0)]
        for key, index in steps:
            body.send_keys(key)
            self.assertEqual(self.index(), index, repr(key))
        body.send_keys(Keys.SPACE)
        self.assertEqual(_driver.find_element(By.ID, "play").text, "Pause")
        WebDriverWait(_driver, WAIT).until(lambda d: self.index() > 0)
        body.send_keys(Keys.SPACE)
        self.assertEqual(_driver.find_element(By.ID, "play").text, "Play")
        # At the last sample there is nothing to play.
        body.send_keys(Keys.END)
        self.assertEqual(self.index(), last)
        body.send_keys(Keys.SPACE)
        self.assertEqual(_driver.find_element(By.ID, "play").text, "Play")

    def test_the_last_frame_says_what_the_run_reported(self):
        _driver.find_element(By.TAG_NAME, "body").send_keys(Keys.END)
        samples = [r for r in self.rows if r["kind"] == "sample"]
        self.assertEqual(js("return viewer.tick"), int(samples[-1]["tick"]))
        zones = js("return viewer.zones()")
        names = [z["name"] for z in zones]
        nations = sorted({int(m.group(1)) for k in self.rows[0]
                          for m in [re.match(r"nation (\d+) units$", k)] if m})
        self.assertEqual({z["name"]: z["holder"] for z in zones},
                         holders_of(samples[-1], names, nations))
        m = re.search(r"result: (victory|defeat) for local nation \d+ at tick (\d+)", self.out)
        self.assertIsNotNone(m, self.out)
        self.assertEqual(js("return viewer.result"),
                         {"outcome": m.group(1), "tick": int(m.group(2)),
                          "time": int(self.rows[-1]["time"])})
        living = sum(int(samples[-1]["nation %d units" % n]) for n in nations)
        self.assertLessEqual(len(js("return viewer.units()")), living)
        self.assertIn(m.group(1), _driver.find_element(By.ID, "subtitle").text)


class Clash5Page(PageOfARun, unittest.TestCase):
    MODULE = "clash5"
    LIMIT = 4_000_000


class Mission7Page(PageOfARun, unittest.TestCase):
    MODULE = "mission7"
    LIMIT = 2_000_000


HOSTILE = """name = "<b id='b'>bold</b> & \\"quoted\\" \u2028"
ticks = 30
[[zone]]
name = "</script><script>window.pwned = 1</script>"
x = 0
y = 0
radius = 500
[[group]]
name = "<img src=x onerror='window.pwned = 2'>"
nation = 0
[[group.units]]
type = "Foot"
count = 2
x = 100
y = 100
speed = 10
[[event]]
tick = 1
order = "<img src=x onerror='window.pwned = 2'>"
zone = "</script><script>window.pwned = 1</script>"
"""


class HostileNames(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="viewer-test-")
        scenario = os.path.join(self.dir, "hostile.toml")
        with open(scenario, "w", encoding="utf-8") as f:
            f.write(HOSTILE)
        _, self.page, _ = play(PROBE, self.dir, "hostile", scenario)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_names_stay_text(self):
        url, requests, log = open_page(self.page)
        self.assertEqual(requests, [url])
        self.assertEqual([e for e in log if e["level"] == "SEVERE"], [])
        self.assertIsNone(js("return window.pwned === undefined ? null : window.pwned"))
        self.assertEqual(js("return document.querySelectorAll('img, b, script').length"), 2)
        self.assertEqual(js("return viewer.zones()[0].name"),
                         "</script><script>window.pwned = 1</script>")
        self.assertEqual(_driver.find_element(By.ID, "title").get_attribute("textContent"),
                         "<b id='b'>bold</b> & \"quoted\" \u2028")
        js("viewer.setTick(1e9)")
        self.assertIsNone(js("return window.pwned === undefined ? null : window.pwned"))


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:], verbosity=2)
