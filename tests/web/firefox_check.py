"""The Firefox driver (firefox.py) against the viewer's web page: a held picture is
wirepose-render's PNG, a screenshot at device pixel ratio 2 shows it pixel for pixel, a click
releases it, live keys (ENTER, a keypad key, ESC) reach the run, and a picked file runs.
  /usr/bin/python3 firefox_check.py SITE BUILD SOURCE
SITE is the folder scripts/web.sh made, BUILD the native build folder, SOURCE the project's
folder. Prints PASS or FAIL for each step; exit code 0 when every step passes."""

import base64
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import traceback
from urllib.parse import urlencode

import browser

SITE, BUILD, SOURCE = sys.argv[1:4]
TORUS = os.path.join(SOURCE, "samples/torus.mdl")
LATER = os.path.join(SOURCE, "samples/torus_later.mdl")


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


class Server:
    """The site and the check's model, on a local server of the check's own."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="wirepose-site-")
        for name in os.listdir(SITE):
            shutil.copy(os.path.join(SITE, name), self.root)
        shutil.copy(TORUS, os.path.join(self.root, "torus.mdl"))
        handler = functools.partial(Quiet, directory=self.root)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.base = "http://127.0.0.1:%d/" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def url(self, **parameters):
        return self.base + "index.html?" + urlencode(parameters)

    def close(self):
        self.server.shutdown()
        shutil.rmtree(self.root, ignore_errors=True)


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *_):
        pass


def rgba(png, *options):
    """RGBA bytes of a PNG, as ImageMagick decodes it (after the options given)."""
    return subprocess.run(["convert", "png:-", *options, "-depth", "8", "rgba:-"], input=png,
                          stdout=subprocess.PIPE, check=True).stdout


def canvas_png(page):
    url = page.evaluate("document.getElementById('screen').toDataURL('image/png')")
    return base64.b64decode(url.split(",", 1)[1])


def rendered_pixels(model, keys, frames, scale):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "picture.png")
        subprocess.run([os.path.join(BUILD, "wirepose-render"), "--keys", keys, "--frames",
                        str(frames), "--scale", str(scale), model, out], check=True)
        with open(out, "rb") as picture:
            return rgba(picture.read())


def dataset(page, name):
    return page.evaluate("document.documentElement.dataset.%s" % name)


def wait_state(page, state, timeout=30):
    page.wait_for("document.documentElement.dataset.state === '%s'" % state, timeout)


def wait_at_rest(page, timeout=15):
    """Until the passes stop: the run waits for a key."""
    deadline = time.monotonic() + timeout
    last = None
    while time.monotonic() < deadline:
        now = dataset(page, "passes")
        if now == last:
            return int(now)
        last = now
        time.sleep(0.4)
    raise Failure("the run does not come to rest")


def held_picture(page, server):
    """keys=2, frames=3 at scale 1: the held canvas is the render's picture."""
    page.go(server.url(model="torus.mdl", keys="2", frames=3, scale=1))
    wait_state(page, "held")
    check(page.evaluate("document.getElementById('screen').width") == 640,
          "the canvas is not 640 wide")
    check(rgba(canvas_png(page)) == rendered_pixels(TORUS, "2", 3, 1),
          "the held picture differs from the render")


def screenshot_at_ratio_2(page, server):
    """The screenshot holds the canvas in device pixels, each canvas pixel a whole square."""
    box = page.evaluate("(() => { const r = document.getElementById('screen')"
                        ".getBoundingClientRect(); return [r.x, r.y, r.width, r.height, "
                        "devicePixelRatio]; })()")
    x, y, width, height, ratio = box
    check(ratio == 2, "the device pixel ratio is %r" % ratio)
    factor = width * ratio / 640
    check(factor == int(factor) and height * ratio == 350 * factor,
          "the canvas shows at %r x %r page pixels" % (width, height))
    with tempfile.TemporaryDirectory() as folder:
        shot = os.path.join(folder, "shot.png")
        page.screenshot(shot)
        with open(shot, "rb") as picture:
            png = picture.read()
    crop = "%dx%d+%d+%d" % (width * ratio, height * ratio, x * ratio, y * ratio)
    check(rgba(png, "-crop", crop, "+repage") ==
          rgba(canvas_png(page), "-scale", "%d%%" % (100 * factor)),
          "the screenshot's canvas is not the canvas enlarged %d times" % factor)


def click_releases(page, server):
    """A click on the held picture lets the run go on."""
    page.click("#screen")
    wait_state(page, "running", 10)


def live_keys(page, server):
    """ENTER leaves the report, keypad 2 turns (as Numpad2 at the keypad), ESC ends with 0."""
    page.go(server.url(model="torus.mdl"))
    wait_state(page, "report")
    page.evaluate("window.seen = []; document.addEventListener('keydown', (e) => "
                  "seen.push([e.key, e.code, e.location]), true); 0")
    page.key("Enter", "Enter", text="\r")
    wait_state(page, "running", 10)
    rest = wait_at_rest(page)
    page.key("2", "Numpad2", text="2", keypad=True)
    page.wait_for("Number(document.documentElement.dataset.passes) > %d" % rest, 10)
    seen = page.evaluate("seen")
    check(seen == [["Enter", "Enter", 0], ["2", "Numpad2", 3]], "the page saw %r" % seen)
    page.key("Escape", "Escape", text="\x1b")
    wait_state(page, "ended", 10)
    check(dataset(page, "exitCode") == "0", "ESC's exit code is %r" % dataset(page, "exitCode"))


def picked_file(page, server):
    """A file picked runs like a model by URL: keys=2 and no frames, the render's picture."""
    page.go(server.base + "index.html?frames=0&keys=2&scale=1")
    page.pick_file("#open", LATER)
    wait_state(page, "held")
    check(rgba(canvas_png(page)) == rendered_pixels(LATER, "2", 0, 1),
          "the picked file's picture differs from the render")


def main():
    failed = 0
    started = time.monotonic()
    server = Server()
    try:
        with browser.open_browser("firefox") as b:
            page = b.new_page(scale=2)
            for step in (held_picture, screenshot_at_ratio_2, click_releases, live_keys,
                         picked_file):
                try:
                    step(page, server)
                    print("PASS", step.__name__)
                except Exception as problem:  # every step is reported
                    failed += 1
                    print("FAIL", step.__name__ + ":", problem)
                    if not isinstance(problem, Failure):
                        traceback.print_exc()
            errors = page.errors()
            print("PASS" if not errors else "FAIL", "no script errors", errors or "")
            failed += bool(errors)
            page.close()
    finally:
        server.close()
    print("%s in %.1f s" % ("FAIL" if failed else "PASS", time.monotonic() - started))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
