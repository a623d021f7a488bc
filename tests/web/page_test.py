"""The viewer's web page in headless Chromium: its pictures against wirepose-render's, its panel
against the viewer's console, live keys and links, files picked and dropped, hostile files, and the
site's size.
  page_test.py SITE BUILD SOURCE [TEST ...]
SITE is the folder scripts/web.sh made, BUILD the native build folder (wirepose, wirepose-render,
fixtures/), SOURCE the project's folder. Exit code 0 when every test passes."""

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

import browser

SITE, BUILD, SOURCE = sys.argv[1:4]
CHOSEN = sys.argv[4:]
FIXTURES = os.path.join(BUILD, "fixtures")
TESTS = []


def test(function):
    TESTS.append(function)
    return function


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


class Server:
    """The site and the test's models, on a local server of the test's own."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="wirepose-site-")
        for name in os.listdir(SITE):
            shutil.copy(os.path.join(SITE, name), self.root)
        handler = functools.partial(Quiet, directory=self.root)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.base = "http://127.0.0.1:%d/" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def put(self, name, data):
        with open(os.path.join(self.root, name), "wb") as out:
            out.write(data)
        return os.path.join(self.root, name)

    def put_file(self, name, path):
        shutil.copy(path, os.path.join(self.root, name))
        return os.path.join(self.root, name)

    def close(self):
        self.server.shutdown()
        shutil.rmtree(self.root, ignore_errors=True)


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *_):
        pass


def pixels_of_png(data):
    """RGBA bytes of a PNG, as ImageMagick decodes it."""
    return subprocess.run(["convert", "png:-", "-depth", "8", "rgba:-"], input=data,
                          stdout=subprocess.PIPE, check=True).stdout


def canvas_pixels(page):
    url = page.evaluate("document.getElementById('screen').toDataURL('image/png')")
    return pixels_of_png(base64.b64decode(url.split(",", 1)[1]))


def rendered_pixels(model, keys, frames, scale):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "picture.png")
        subprocess.run([os.path.join(BUILD, "wirepose-render"), "--keys", keys, "--frames",
                        str(frames), "--scale", str(scale), model, out], check=True)
        with open(out, "rb") as picture:
            return pixels_of_png(picture.read())


def state(page):
    return page.evaluate("document.documentElement.dataset.state")


def panel(page):
    return page.evaluate("document.getElementById('console').textContent")


def viewer_console(model):
    """What the viewer writes on its console, ENTER given and no display, CR LF as LF."""
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
    run = subprocess.run([os.path.join(BUILD, "wirepose"), model], input=b"\n",
                         stdout=subprocess.PIPE, env=environment)
    return run.stdout.decode("latin-1").replace("\r\n", "\n"), run.returncode


def url(server, **parameters):
    from urllib.parse import urlencode
    return server.base + "index.html?" + urlencode(parameters)


def later_refused():
    with open(os.path.join(FIXTURES, "later_picture.mdl"), "rb") as later:
        data = bytearray(later.read())
    data[136] = 9  # triangle 0 names vertex 9 of 4
    return bytes(data)


@test
def pictures_are_the_renderers(b, server):
    """Each model at each scale, after keys and frames: the canvas is wirepose-render's PNG."""
    cases = [("torus.mdl", os.path.join(SOURCE, "samples/torus.mdl"), "22227", 30),
             ("torus_later.mdl", os.path.join(SOURCE, "samples/torus_later.mdl"), "++ ", 3),
             ("picture.mdl", os.path.join(FIXTURES, "picture.mdl"), "  \\ 6", 2),
             ("sphere.mdl", os.path.join(FIXTURES, "sphere.mdl"), "KmIq7", 12),
             ("bad_indices.mdl", os.path.join(FIXTURES, "bad_indices.mdl"), "-k ", 0),
             ("far.mdl", os.path.join(FIXTURES, "far.mdl"), "", 0)]
    page = b.new_page()
    for name, path, keys, frames in cases:
        server.put_file(name, path)
        for scale in (1, 2):
            page.go(url(server, model=name, keys=keys, frames=frames, scale=scale))
            page.wait_for("document.documentElement.dataset.state === 'held'")
            check(page.evaluate("document.getElementById('screen').width") == 640 * scale,
                  "%s: the canvas is not %d wide" % (name, 640 * scale))
            check(canvas_pixels(page) == rendered_pixels(path, keys, frames, scale),
                  "%s at scale %d after %r and %d frames differs from the render"
                  % (name, scale, keys, frames))
    check(page.errors() == [], "script errors: %s" % page.errors())
    page.close()


@test
def the_panel_is_the_console(b, server):
    """The report, and each way a run ends early, as the viewer's console has them."""
    torus = server.put_file("torus.mdl", os.path.join(SOURCE, "samples/torus.mdl"))
    invalid = server.put_file("cut.mdl", os.path.join(FIXTURES, "cut_triangles.mdl"))
    server.put("refused.mdl", later_refused())
    missing = server.put_file("missing_frames.mdl", os.path.join(FIXTURES, "missing_frames.mdl"))
    page = b.new_page()
    page.go(url(server, model="torus.mdl"))
    page.wait_for("document.documentElement.dataset.state === 'report'")
    report, _ = viewer_console(torus)
    check(panel(page) == report[:report.index("Press ENTER to continue\n") + 24],
          "the report differs: %r" % panel(page))
    not_found = "MDL file not found\nFor help run WIREPOSE without parameters\n"
    stop_line = None
    for model, says, code in (
            ("none.mdl", not_found, 2),
            ("cut.mdl", viewer_console(invalid)[0], 3),
            ("refused.mdl", "wirepose-convert: refused.mdl: triangle 0 names vertex 9 at offset "
                            "136, outside 0..3\n", 1),
            ("missing_frames.mdl", None, 100)):
        page.go(url(server, model=model, keys="  ", frames=0))
        page.wait_for("document.documentElement.dataset.state === 'ended'")
        text = panel(page)
        if says is None:
            report, _ = viewer_console(missing)
            line = text[text.index("Press ENTER to continue\n") + 24:]
            check(line.startswith("Runtime error 100 at ") and line.endswith(".\n"),
                  "the stop line is %r" % line)
            check(stop_line in (None, line), "the stop's location changes between runs")
            stop_line = line
            says = text
        check(text == says, "%s: the panel holds %r" % (model, text))
        check(page.evaluate("document.documentElement.dataset.exitCode") == str(code),
              "%s: the exit code is not %d" % (model, code))
    check(page.errors() == [], "script errors: %s" % page.errors())
    page.close()


def wait_at_rest(page):
    """Until the passes stop: the run rests, the picture final."""
    last = -1
    while True:
        now = page.evaluate("document.documentElement.dataset.passes")
        if now == last:
            return
        last = now
        time.sleep(0.4)


@test
def live_keys_and_the_link(b, server):
    """ENTER, keys with pauses between them, a turn, a freeze; the link holds that picture."""
    server.put_file("torus.mdl", os.path.join(SOURCE, "samples/torus.mdl"))
    page = b.new_page()
    page.go(url(server, model="torus.mdl", scale=2))
    page.wait_for("document.documentElement.dataset.state === 'report'")
    check(page.evaluate("document.documentElement.dataset.passes") == "0", "passes before ENTER")
    page.key("Enter", "Enter", text="\r")
    page.wait_for("document.documentElement.dataset.state === 'running'")
    for key, code, text, keypad in (("2", "Numpad2", "2", True), ("+", "NumpadAdd", "+", True),
                                    ("ArrowLeft", "Numpad4", None, True),
                                    ("7", "Digit7", "7", False), ("5", "Numpad5", "5", True)):
        time.sleep(0.3)
        page.key(key, code, text=text, keypad=keypad)
    wait_at_rest(page)
    shown = canvas_pixels(page)
    link = page.evaluate("document.getElementById('link').href")
    check("keys=" in link and "frames=" in link, "the link is %r" % link)
    other = b.new_page()
    other.go(link)
    other.wait_for("document.documentElement.dataset.state === 'held'")
    check(canvas_pixels(other) == shown, "the link's picture differs from the page's")
    other.close()
    page.key("Escape", "Escape", text="\x1b")
    page.wait_for("document.documentElement.dataset.state === 'ended'")
    check(page.evaluate("document.documentElement.dataset.exitCode") == "0", "ESC's exit code")
    check(page.errors() == [], "script errors: %s" % page.errors())
    page.close()


@test
def files_picked_and_dropped(b, server):
    """A file picked, then one dropped on the page, each a new run; no link for either."""
    picked = os.path.join(SOURCE, "samples/torus_later.mdl")
    dropped = os.path.join(FIXTURES, "picture.mdl")
    page = b.new_page()
    page.go(server.base + "index.html?frames=0&keys=2")
    check(state(page) == "empty", "the page without a model is not empty")
    page.pick_file("#open", picked)
    page.wait_for("document.documentElement.dataset.state === 'held'")
    check(canvas_pixels(page) == rendered_pixels(picked, "2", 0, 2), "the picked file's picture")
    check(page.evaluate("document.getElementById('link').href") == "", "a link for a file")
    page.drop_file(dropped)
    page.wait_for("document.documentElement.dataset.state === 'held' && "
                  "document.title === 'Wirepose - picture.mdl'")
    check(canvas_pixels(page) == rendered_pixels(dropped, "2", 0, 2), "the dropped file's picture")
    check(page.errors() == [], "script errors: %s" % page.errors())
    page.close()


@test
def hostile_files_end_with_the_viewers_text(b, server):
    """Files from the fuzz corpora: each ends as the viewer ends, or shows, and nothing throws."""
    corpus = []
    for folder in ("fuzz/corpus", "fuzz/later_corpus"):
        names = sorted(os.listdir(os.path.join(SOURCE, folder)))
        corpus += [os.path.join(SOURCE, folder, n) for n in names[:: max(1, len(names) // 12)]]
    page = b.new_page()
    page.go(server.base + "index.html?frames=1&keys=%20%5C")
    for path in corpus:
        page.pick_file("#open", path)
        page.wait_for("['held', 'ended'].includes(document.documentElement.dataset.state)")
        if state(page) == "ended":
            text = panel(page)
            check(text.endswith("without parameters\n") or "Runtime error" in text
                  or text.startswith("wirepose-convert: ") or
                  page.evaluate("document.getElementById('status').textContent") != "",
                  "%s ended with %r" % (path, text))
    check(page.errors() == [], "script errors: %s" % page.errors())
    page.close()


@test
def the_site_is_small(b, server):
    """At most 512 KiB of files, and nothing but them."""
    names = sorted(os.listdir(SITE))
    check(names == ["index.html", "page.js", "wirepose-web.js", "wirepose-web.wasm"],
          "the site holds %s" % names)
    size = sum(os.path.getsize(os.path.join(SITE, n)) for n in names)
    check(size <= 524288, "the site is %d bytes" % size)


def main():
    failed = 0
    server = Server()
    try:
        with browser.Browser() as b:
            for function in TESTS:
                if CHOSEN and function.__name__ not in CHOSEN:
                    continue
                try:
                    function(b, server)
                    print("PASS", function.__name__)
                except Exception as problem:  # every test is reported, then the next runs
                    failed += 1
                    print("FAIL", function.__name__ + ":", problem)
                    if not isinstance(problem, Failure):
                        traceback.print_exc()
    finally:
        server.close()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
