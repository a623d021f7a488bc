"""The viewer's web page in headless Chromium (or Firefox, where a test says so): its pictures
against wirepose-render's, its panel against the viewer's console, live keys, touch and links to
views, replays, files picked and dropped, hostile files and names, what the page says, its
instances, its first screen at any window size, its policy and the site's size.
  page_test.py [--firefox] SITE BUILD SOURCE [TEST ...]
SITE is the folder scripts/web.sh made, BUILD the native build folder (wirepose, wirepose-render,
fixtures/), SOURCE the project's folder. With no TEST, every test the browser runs. Exit code 0
when every test asked for ran and passed; a name no test has is a failure.
  page_test.py --list [--firefox]   the names of the tests, one a line"""

import base64
import functools
import hashlib
import json
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import traceback
from urllib.parse import parse_qs, urlencode, urlparse

import browser

ARGUMENTS = sys.argv[1:]
LISTING = "--list" in ARGUMENTS
KIND = "firefox" if "--firefox" in ARGUMENTS else "chromium"
ARGUMENTS = [a for a in ARGUMENTS if a not in ("--list", "--firefox")]
SITE, BUILD, SOURCE = ([os.path.abspath(a) for a in ARGUMENTS[:3]] + ["", "", ""])[:3]
CHOSEN = ARGUMENTS[3:]
FIXTURES = os.path.join(BUILD, "fixtures")
TORUS = os.path.join(SOURCE, "samples/torus.mdl")
TESTS = []


def test(function=None, firefox=False):
    """A test of the page; with firefox=True it runs in Firefox too."""
    def register(f):
        f.firefox = firefox
        TESTS.append(f)
        return f
    return register(function) if function else register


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
        os.makedirs(os.path.dirname(os.path.join(self.root, name)), exist_ok=True)
        with open(os.path.join(self.root, name), "wb") as out:
            out.write(data)
        return os.path.join(self.root, name)

    def put_file(self, name, path):
        os.makedirs(os.path.dirname(os.path.join(self.root, name)), exist_ok=True)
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


def render(model, keys="", frames=0, scale=1, view=None):
    """wirepose-render's picture of the model (its RGBA bytes), and the view it ends on."""
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "picture.png")
        options = ["--view", view] if view else []
        run = subprocess.run([os.path.join(BUILD, "wirepose-render"), "--verbose", "--keys", keys,
                              "--frames", str(frames), "--scale", str(scale)] + options +
                             [model, out], check=True, stderr=subprocess.PIPE)
        with open(out, "rb") as picture:
            pixels = pixels_of_png(picture.read())
    ends = [line for line in run.stderr.decode().splitlines()
            if line.startswith("wirepose-render: view ")]
    return pixels, ends[-1][len("wirepose-render: view "):]


def rendered_pixels(model, keys, frames, scale):
    return render(model, keys, frames, scale)[0]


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
    return server.base + "index.html?" + urlencode(parameters)


def link(page):
    return page.evaluate("document.getElementById('link').href")


def view_of(address):
    return parse_qs(urlparse(address).query)["view"][0]


def status(page):
    return page.evaluate("document.getElementById('status').textContent")


def held(page):
    page.wait_for("document.documentElement.dataset.state === 'held'")


def later_refused():
    with open(os.path.join(FIXTURES, "later_picture.mdl"), "rb") as later:
        data = bytearray(later.read())
    data[136] = 9  # triangle 0 names vertex 9 of 4
    return bytes(data)


@test(firefox=True)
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


@test(firefox=True)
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
    address = link(page)
    check("view=" in address and "keys=" not in address, "the link is %r" % address)
    other = b.new_page()
    other.go(address)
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
    """A file picked, then one dropped on the page, each a new run; no link for either; text
    dropped leaves the run as it is."""
    picked = os.path.join(SOURCE, "samples/torus_later.mdl")
    dropped = os.path.join(FIXTURES, "picture.mdl")
    page = b.new_page()
    page.go(server.base + "index.html?frames=0&keys=2")
    check(state(page) == "empty", "the page without a model is not empty")
    page.pick_file("#open", picked)
    page.wait_for("document.documentElement.dataset.state === 'held'")
    check(canvas_pixels(page) == rendered_pixels(picked, "2", 0, 1), "the picked file's picture")
    check(page.evaluate("document.getElementById('link').href") == "", "a link for a file")
    page.drop_file(dropped)
    page.wait_for("document.documentElement.dataset.state === 'held' && "
                  "document.title === 'Wirepose - picture.mdl'")
    check(canvas_pixels(page) == rendered_pixels(dropped, "2", 0, 1), "the dropped file's picture")
    page.drop_text("http://example.org/not-a-file")
    page.evaluate("new Promise((Done) => setTimeout(Done, 200))")
    check(state(page) == "held" and page.evaluate("document.title") == "Wirepose - picture.mdl",
          "text dropped ended the run: %s" % state(page))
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
            check((text.endswith("without parameters\n") or "Runtime error" in text
                   or text.startswith("wirepose-convert: ")) and status(page) != "",
                  "%s ended with %r, and %r" % (path, text, status(page)))
    check(page.errors() == [], "script errors: %s" % page.errors())
    page.close()


@test
def the_site_is_small(b, server):
    """At most 512 KiB of files but the icons, at most 64 KiB of icons, and nothing but them."""
    names = sorted(os.listdir(SITE))
    check(names == ["app.js", "gallery.js", "icon-192.png", "icon-512.png",
                    "icon-maskable-512.png", "index.html", "manifest.webmanifest", "page.css",
                    "page.js", "sw.js", "wirepose-web.js", "wirepose-web.wasm"],
          "the site holds %s" % names)
    sizes = {n: os.path.getsize(os.path.join(SITE, n)) for n in names}
    icons = sum(size for n, size in sizes.items() if n.endswith(".png"))
    check(sum(sizes.values()) - icons <= 524288, "the site is %d bytes but its icons"
          % (sum(sizes.values()) - icons))
    check(icons <= 65536, "the icons are %d bytes" % icons)


def thumbnailer_picture(model):
    """What the desktop's thumbnailer makes of the model, by its Exec line at the gallery's 128:
    the thumbnail's RGBA bytes and no reason, or no bytes and the renderer's reason."""
    with open(os.path.join(SOURCE, "data/wirepose.thumbnailer")) as entry:
        line = [l for l in entry.read().splitlines() if l.startswith("Exec=")][0]
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "thumbnail.png")
        words = [{"%s": "128", "%i": model, "%o": out}.get(w, w) for w in line[5:].split()]
        words[0] = os.path.join(BUILD, words[0])
        run = subprocess.run(words, stderr=subprocess.PIPE)
        if run.returncode != 0:
            return None, run.stderr.decode().strip()[len("wirepose-render: %s: " % model):]
        with open(out, "rb") as picture:
            return pixels_of_png(picture.read()), None


def gallery_tiles(page):
    """Each tile of the gallery: its path, how it was drawn, its reason and its pixels (RGBA)."""
    found = page.evaluate("[...document.querySelectorAll('.tile')].map((t) => [t.dataset.path, "
                          "t.dataset.drawn || '', t.querySelector('.why').textContent, "
                          "t.querySelector('canvas').toDataURL('image/png')])")
    return [(path, drawn, why, pixels_of_png(base64.b64decode(data.split(",", 1)[1])))
            for path, drawn, why, data in found]


def all_drawn(page, timeout=60):
    page.wait_for("document.documentElement.dataset.state === 'gallery' && "
                  "document.documentElement.dataset.drawn === "
                  "document.documentElement.dataset.tiles", timeout)


def gallery_folder(root):
    """A folder of models of both layouts, hostile, blank and refused ones, a model in a folder
    inside it, and a file that is no model; the paths the gallery shows, in its order."""
    folder = os.path.join(root, "shelf")
    os.makedirs(os.path.join(folder, "inner"))
    hostile = sorted(os.listdir(os.path.join(SOURCE, "fuzz/corpus")))[3]
    for name, path in [("a_torus.mdl", TORUS),
                       ("b_later.mdl", os.path.join(FIXTURES, "later_sample.mdl")),
                       ("c_hostile.MDL", os.path.join(SOURCE, "fuzz/corpus", hostile)),
                       ("d_blank.mdl", os.path.join(FIXTURES, "nan_scale.mdl")),
                       ("e_invalid.mdl", os.path.join(FIXTURES, "cut_triangles.mdl")),
                       ("inner/g_sphere.mdl", os.path.join(FIXTURES, "sphere.mdl"))]:
        shutil.copy(path, os.path.join(folder, name))
    with open(os.path.join(folder, "f_refused.mdl"), "wb") as refused:
        refused.write(later_refused())
    with open(os.path.join(folder, "notes.txt"), "w") as notes:
        notes.write("no model\n")
    return folder, ["a_torus.mdl", "b_later.mdl", "c_hostile.MDL", "d_blank.mdl",
                    "e_invalid.mdl", "f_refused.mdl", "inner/g_sphere.mdl"]


def check_tiles(page, folder, names, paths):
    """The tiles are those of the paths, in order, each the thumbnailer's picture of its model,
    or saying the renderer's reason."""
    tiles = gallery_tiles(page)
    check([t[0] for t in tiles] == paths, "the tiles: %s" % [t[:3] for t in tiles])
    kinds = set()
    for (path, drawn, why, pixels), name in zip(tiles, names):
        expected, reason = thumbnailer_picture(os.path.join(folder, name))
        kinds.add(reason is None)
        if expected is not None:
            check(drawn == "picture" and pixels == expected, "%s is not the thumbnail" % path)
        else:
            check(drawn == "refused" and why == reason, "%s says %r, not %r" % (path, why, reason))
    check(kinds == {True, False}, "the table holds drawn and refused models")


@test(firefox=True)
def a_gallery_draws_each_model_as_the_thumbnailer_does(b, server):
    """A folder of a table of models picked and dropped (in Firefox, its files picked): a tile for
    each model, none for a file that is no model, each the thumbnailer's picture pixel for pixel
    or the renderer's reason it has none, in the order of their paths."""
    with tempfile.TemporaryDirectory() as root:
        folder, names = gallery_folder(root)
        page = b.new_page()
        page.go(server.base + "index.html")
        if KIND == "firefox":
            page.pick_files("#open", [os.path.join(folder, n) for n in names])
            all_drawn(page)
            check_tiles(page, folder, names, [os.path.basename(n) for n in names])
        else:
            page.pick_file("#open-folder", folder)
            all_drawn(page)
            check_tiles(page, folder, names, ["shelf/" + n for n in names])
            page.go(server.base + "index.html")
            page.drop_file(folder)
            all_drawn(page)
            check_tiles(page, folder, names, ["shelf/" + n for n in names])
        check(page.evaluate("document.title") ==
              "Wirepose - " + ("7 models" if KIND == "firefox" else "shelf"), "the gallery's title")
        check(page.errors() == [], "script errors: %s" % page.errors())
        page.close()


def focused(page):
    return page.evaluate("document.activeElement.dataset.index")


@test
def the_gallery_moves_by_keys_opens_and_comes_back(b, server):
    """Arrow keys, Home, End and Tab move through the tiles as the grid lays them out; Enter
    opens the tile in focus, ESC at the end of its run comes back to it where the gallery was
    scrolled, and so does Back after a click, letting the run it leaves go."""
    with tempfile.TemporaryDirectory() as root:
        folder, names = gallery_folder(root)
        page = b.new_page(width=520, height=420)
        page.watch_instances()
        page.go(server.base + "index.html")
        page.pick_file("#open-folder", folder)
        all_drawn(page)
        columns = page.evaluate(
            "(() => { const T = [...document.querySelectorAll('.tile')]; "
            "return T.filter((t) => t.offsetTop === T[0].offsetTop).length; })()")
        check(2 <= columns < len(names), "%d columns" % columns)
        page.evaluate("document.querySelector('.tile').focus()")
        moves = [("ArrowRight", 1), ("ArrowDown", 1 + columns), ("ArrowLeft", columns),
                 ("ArrowUp", 0), ("End", len(names) - 1), ("ArrowRight", len(names) - 1),
                 ("Home", 0), ("Tab", 1)]
        for key, index in moves:
            page.key(key, key)
            check(focused(page) == str(index), "%s: tile %s, not %d" % (key, focused(page), index))
        page.key("End", "End")
        scrolled = page.evaluate("window.scrollY")
        check(scrolled > 0, "the gallery scrolls in a small window")
        page.key("Enter", "Enter", text="\r")
        page.wait_for("document.documentElement.dataset.state === 'report'")
        check(page.evaluate("document.title") == "Wirepose - g_sphere.mdl", "the tile opened")
        report = viewer_console(os.path.join(folder, names[-1]))[0]
        check(panel(page) == report[:report.index("Press ENTER to continue\n") + 24], "its report")
        page.key("Enter", "Enter", text="\r")
        page.wait_for("document.documentElement.dataset.state === 'running'")
        page.key("Escape", "Escape")
        page.wait_for("document.documentElement.dataset.state === 'gallery'")
        check(focused(page) == str(len(names) - 1) and page.evaluate("window.scrollY") == scrolled,
              "ESC comes back to the tile, scrolled as it was")
        page.click(".tile[data-index='1']")
        page.wait_for("document.documentElement.dataset.state === 'report' && "
                      "document.title === 'Wirepose - b_later.mdl'")
        page.click("#back")
        page.wait_for("document.documentElement.dataset.state === 'gallery'")
        check(focused(page) == "1", "Back comes back to the tile clicked")
        check(page.instances() == 0, "the run left at its report holds its instance")
        check(page.errors() == [], "script errors: %s" % page.errors())
        page.close()


@test
def a_list_shows_a_sites_collection(b, server):
    """?list=URL: a tile for each line but comments and empty ones, each address relative to the
    list; one that cannot be fetched says why; one opened has its link to its view."""
    server.put("shelf/torus.mdl", open(TORUS, "rb").read())
    server.put("shelf/models.txt", b"# the shelf\ntorus.mdl\n\n../picture.mdl  # beside it\n"
                                   b"missing.mdl\nftp://example.org/x.mdl\n")
    server.put_file("picture.mdl", os.path.join(FIXTURES, "picture.mdl"))
    page = b.new_page()
    page.go(url(server, list="shelf/models.txt"))
    all_drawn(page)
    tiles = gallery_tiles(page)
    check([t[0] for t in tiles] == ["torus.mdl", "../picture.mdl", "missing.mdl",
                                    "ftp://example.org/x.mdl"],
          "the tiles: %s" % [t[:3] for t in tiles])
    check(tiles[0][3] == thumbnailer_picture(TORUS)[0] and
          tiles[1][3] == thumbnailer_picture(os.path.join(FIXTURES, "picture.mdl"))[0],
          "the models' thumbnails")
    check(tiles[2][2] == "could not fetch missing.mdl: HTTP 404 File not found" and
          tiles[3][2] == "not an http or https URL", "the reasons: %s" % [t[2] for t in tiles])
    page.click(".tile[data-index='0']")
    page.wait_for("document.documentElement.dataset.state === 'report'")
    page.key("Enter", "Enter", text="\r")
    page.wait_for("document.getElementById('link').href !== ''")
    address = link(page)
    check(parse_qs(urlparse(address).query)["model"] == [server.base + "shelf/torus.mdl"],
          "the link names the model: %s" % address)
    page.go(address)
    held(page)
    check(canvas_pixels(page) == render(TORUS, view=view_of(address))[0], "the link's picture")
    check(page.errors() == [], "script errors: %s" % page.errors())
    page.close()


@test
def two_hundred_models_and_a_key_answered_while_they_are_drawn(b, server):
    """200 copies of the sample picked: a key moves the focus while the tiles are still being
    drawn, all of them are drawn in the end, and the page made no instance of its own."""
    with tempfile.TemporaryDirectory() as folder:
        paths = []
        for k in range(200):
            paths.append(os.path.join(folder, "model%03d.mdl" % k))
            shutil.copy(TORUS, paths[-1])
        page = b.new_page()
        page.watch_instances()
        page.go(server.base + "index.html")
        page.pick_files("#open", paths)
        page.wait_for("Number(document.documentElement.dataset.drawn) > 0")
        page.evaluate("document.querySelector('.tile').focus()")
        page.key("ArrowRight", "ArrowRight")
        answered = page.evaluate("[document.activeElement.dataset.index, "
                                 "Number(document.documentElement.dataset.drawn)]")
        check(answered[0] == "1" and answered[1] < 200, "the key while drawing: %s" % answered)
        all_drawn(page)
        tiles = gallery_tiles(page)
        check(all(t[3] == tiles[0][3] and t[1] == "picture" for t in tiles), "every tile drawn")
        check(page.instances() == 0, "the page itself made an instance")
        check(page.errors() == [], "script errors: %s" % page.errors())
        page.close()


@test
def files_the_desktop_hands_over_open(b, server):
    """The installed page's launch queue: one file opens in the viewer, several in the gallery."""
    page = b.new_page()
    page.call("Page.addScriptToEvaluateOnNewDocument", {"source": """
        Object.defineProperty(window, "launchQueue", { configurable: true, value: {
          setConsumer(Consumer) { window.LaunchConsumer = Consumer; } } });"""})
    server.put_file("picture.mdl", os.path.join(FIXTURES, "picture.mdl"))
    page.go(server.base + "index.html")
    hand = ("(async (Names) => { const Files = await Promise.all(Names.map(async (N) => "
            "new File([await (await fetch(N)).arrayBuffer()], N))); "
            "LaunchConsumer({ files: Files.map((F) => ({ getFile: async () => F })) }); })(%s)")
    page.evaluate(hand % json.dumps(["picture.mdl"]))
    page.wait_for("document.documentElement.dataset.state === 'report' && "
                  "document.title === 'Wirepose - picture.mdl'")
    server.put_file("torus.mdl", TORUS)
    page.evaluate(hand % json.dumps(["torus.mdl", "picture.mdl"]))
    all_drawn(page)
    check([t[0] for t in gallery_tiles(page)] == ["picture.mdl", "torus.mdl"], "the gallery")
    check(page.errors() == [], "script errors: %s" % page.errors())
    page.close()


def pick(page, path, until="report"):
    page.pick_file("#open", path)
    page.wait_for("document.documentElement.dataset.state === '%s'" % until)


def live(page, path):
    """A run of the file, past its report."""
    pick(page, path)
    page.key("Enter", "Enter", text="\r")
    page.wait_for("document.documentElement.dataset.state === 'running'")


@test
def a_run_that_ends_or_is_left_lets_its_instance_go(b, server):
    """ESC, each exit code, a fatal stop, Ctrl+Break, and a run left at its report, running, held
    or replaying: after 20 rounds of each at most one instance is held, the run's own, and the
    page's script heap does not grow with them."""
    invalid = os.path.join(FIXTURES, "cut_triangles.mdl")
    missing = os.path.join(FIXTURES, "missing_frames.mdl")
    page = b.new_page()
    page.watch_instances()

    def ended(code):
        page.wait_for("document.documentElement.dataset.state === 'ended'")
        check(page.evaluate("document.documentElement.dataset.exitCode") == code,
              "the exit code is not " + code)

    ways = [
        ("ESC", lambda: (live(page, TORUS), page.key("Escape", "Escape", text="\x1b"),
                         ended("0"))),
        ("an invalid file", lambda: (pick(page, invalid, "ended"), ended("3"))),
        ("a fatal stop", lambda: (live(page, missing), page.key(" ", "Space", text=" "),
                                  page.key(" ", "Space", text=" "),
                                  ended("100"))),
        ("Ctrl+Break", lambda: (live(page, TORUS), page.key("Pause", "Pause", modifiers=2),
                                ended("255"))),
        ("left at its report", lambda: pick(page, TORUS)),
        ("left running", lambda: live(page, TORUS)),
    ]
    page.go(server.base + "index.html")
    heaps = []
    for round in range(20):
        for what, way in ways:
            way()
            held = page.instances()
            check(held <= 1, "%s, round %d: %d instances are held" % (what, round, held))
        heaps.append(page.heap())
    for what, query in (("held", "frames=0"), ("replaying", "keys=2&frames=100000000")):
        page.go(server.base + "index.html?" + query)
        for _ in range(10):
            pick(page, TORUS, what)
        held = page.instances()
        check(held <= 1, "runs left %s: %d instances are held" % (what, held))
    check(heaps[-1] < heaps[1] + (1 << 20), "the heap grew from %d to %d bytes" % (heaps[1], heaps[-1]))
    check(page.errors() == [], "script errors: %s" % page.errors())
    page.close()


def inside(box, width, height):
    return box["left"] >= 0 and box["top"] >= 0 and box["right"] <= width + 0.5 and \
        box["bottom"] <= height + 0.5


def box(page, selector):
    return page.evaluate("(() => { const r = document.querySelector(%s).getBoundingClientRect(); "
                         "return {left: r.left, top: r.top, right: r.right, bottom: r.bottom}; "
                         "})()" % json.dumps(selector))


@test
def the_first_screen_shows_the_picture_and_what_to_press(b, server):
    """At each window size and pixel density, without scrolling: the whole picture at a whole
    number of device pixels per page pixel, and the report's first lines with ENTER, then the
    steering keys; chosen again when the window changes size."""
    server.put_file("torus.mdl", TORUS)
    sizes = [(360, 640, 2), (360, 640, 3), (390, 844, 3), (800, 600, 1), (1280, 800, 2),
             (1366, 768, 1), (1440, 900, 1), (1536, 864, 1), (1920, 1080, 1), (2560, 1440, 1),
             (1366, 768, 2)]
    page = b.new_page()
    for width, height, density in sizes:
        where = "%d x %d at %d" % (width, height, density)
        page.resize(width, height, density)
        page.go(url(server, model="torus.mdl"))
        page.wait_for("document.documentElement.dataset.state === 'report'")
        picture = box(page, "#screen")
        across = (picture["right"] - picture["left"]) * density / 640
        check(across > 0.99 and abs(across - round(across)) < 0.01,
              "%s: %.3f device pixels per page pixel" % (where, across))
        check(inside(picture, width, height), "%s: the picture is at %s" % (where, picture))
        check(inside(box(page, "#enter"), width, height), "%s: ENTER is not on screen" % where)
        report = box(page, "#console")
        check(report["top"] >= 0 and report["top"] + 60 <= height,
              "%s: the report's first lines are at %s" % (where, report))
        page.key("Enter", "Enter", text="\r")
        page.wait_for("document.documentElement.dataset.state === 'running'")
        check(inside(box(page, "#keys"), width, height), "%s: the keys are not on screen" % where)
        check(page.evaluate("scrollY") == 0, "%s: the page scrolled" % where)
    # Narrower than the picture at one device pixel a page pixel: its full size, in a frame that
    # scrolls sideways; wider again, larger again.
    for width, height, wide in ((1400, 900, 640), (480, 800, 640), (1920, 1080, 1280)):
        page.resize(width, height, 1)
        page.wait_for("document.getElementById('screen').getBoundingClientRect().width === %d"
                      % wide)
    page.resize(480, 800, 1)
    page.wait_for("document.getElementById('picture').scrollWidth > "
                  "document.getElementById('picture').clientWidth")
    check(page.errors() == [], "script errors: %s" % page.errors())
    page.close()


@test
def a_link_is_the_view_itself(b, server):
    """Views made by keys and frames (turning, zoomed, shifted, stepped, frozen), live and after
    ESC: each link holds the renderer's own text of the view, its page the same picture, and the
    same pictures after more passes; wirepose-render --view draws it too. A view that cannot be
    read starts nothing; one of any bits is drawn as the renderer draws it."""
    sphere = os.path.join(FIXTURES, "sphere.mdl")
    stepped = os.path.join(FIXTURES, "picture.mdl")
    for name, path in (("torus.mdl", TORUS), ("sphere.mdl", sphere), ("picture.mdl", stepped)):
        server.put_file(name, path)
    page = b.new_page()
    other = b.new_page()
    for name, path, keys, frames in (("torus.mdl", TORUS, "2222", 5),
                                     ("torus.mdl", TORUS, "+++--7", 3),
                                     ("sphere.mdl", sphere, "KKMQ5", 2),
                                     ("picture.mdl", stepped, "  \\ 6", 4),
                                     ("sphere.mdl", sphere, "775", 0)):
        page.go(url(server, model=name, keys=keys, frames=frames))
        held(page)
        address = link(page)
        shown, view = render(path, keys, frames)
        check(canvas_pixels(page) == shown, "%s %r %d: the picture" % (name, keys, frames))
        check(view_of(address) == view and len(view) <= 200 and "keys=" not in address,
              "%s %r %d: the link is %r, the renderer's view %r" % (name, keys, frames, address,
                                                                  view))
        other.go(address)
        held(other)
        check(canvas_pixels(other) == shown, "%s %r: the link's picture" % (name, keys))
        check(link(other) == address, "%s %r: the link's own link differs" % (name, keys))
        other.go(address + "&frames=7")
        held(other)
        later = render(path, keys, frames + 7)[0]
        check(canvas_pixels(other) == later and render(path, "", 7, view=view)[0] == later,
              "%s %r: 7 passes on from the link" % (name, keys))
    # Live, then after ESC.
    page.front()
    page.go(url(server, model="torus.mdl"))
    page.wait_for("document.documentElement.dataset.state === 'report'")
    page.key("Enter", "Enter", text="\r")
    for key, code, text in (("8", "Numpad8", "8"), ("+", "NumpadAdd", "+"), ("5", "Numpad5", "5")):
        page.key(key, code, text=text, keypad=True)
        time.sleep(0.2)
    wait_at_rest(page)
    for step in ("live", "after ESC"):
        shown, address = canvas_pixels(page), link(page)
        other.go(address)
        held(other)
        check(canvas_pixels(other) == shown, "%s: the link's picture differs" % step)
        page.key("Escape", "Escape", text="\x1b")
        page.wait_for("document.documentElement.dataset.state === 'ended'")
    # Unreadable, then any bits.
    for bad in ("zzz", view[:-1], view + ".0", view.replace(".", "-")):
        other.go(url(server, model="torus.mdl", view=bad))
        other.wait_for("document.documentElement.dataset.state === 'ended'")
        check(status(other).startswith("view= is not a view") and panel(other) == "" and
              other.evaluate("document.documentElement.dataset.exitCode") is None,
              "%r: %r" % (bad, status(other)))
        with tempfile.TemporaryDirectory() as folder:
            code = subprocess.run([os.path.join(BUILD, "wirepose-render"), "--view", bad, TORUS,
                                   os.path.join(folder, "out.png")],
                                  stderr=subprocess.DEVNULL).returncode
        check(code == 2, "%r: the renderer's exit code is %d" % (bad, code))
    for hostile in (".".join(["8000"] * 3 + ["7fc00001", "7f800000", "ff800000"] +
                             ["7f7fffff", "00000001", "80000000"] * 3 + ["ff7fffff"] * 3 +
                             ["00000000"]),
                    ".".join(["7fff"] * 3 + ["3f800000"] * 3 + ["7fc00000"] * 12 +
                             ["00000000"])):
        other.go(url(server, model="sphere.mdl", view=hostile, frames=2))
        held(other)
        check(canvas_pixels(other) == render(sphere, "", 2, view=hostile)[0],
              "%s: the picture differs from the renderer's" % hostile)
    check(page.errors() == [] and other.errors() == [], "script errors: %s %s"
          % (page.errors(), other.errors()))
    page.close()
    other.close()


@test
def a_replay_does_not_wait_for_the_display_and_a_key_goes_live(b, server):
    """keys=K&frames=N replayed at the program's own pace: the renderer's picture; a long one
    answers while it runs and stops where it is at a key, which then acts as it would."""
    sphere = os.path.join(FIXTURES, "sphere.mdl")
    server.put_file("sphere.mdl", sphere)
    page = b.new_page()
    page.go(url(server, model="sphere.mdl", keys="2222", frames=2000))
    page.wait_for("document.documentElement.dataset.state === 'held'", 120)
    check(canvas_pixels(page) == rendered_pixels(sphere, "2222", 2000, 1), "frames=2000 differs")
    page.go(url(server, model="sphere.mdl", keys="22", frames=100000000))
    page.wait_for("document.getElementById('status').textContent.startsWith('Replaying')")
    page.wait_for("document.documentElement.dataset.passes > 100")
    page.key("5", "Numpad5", text="5", keypad=True)
    page.wait_for("document.documentElement.dataset.state === 'running'")
    wait_at_rest(page)
    spins = view_of(link(page)).split(".")[3:6]
    check(spins == ["00000000"] * 3, "the key did not freeze the view: %s" % spins)
    check(int(page.evaluate("document.documentElement.dataset.passes")) < 100000000,
          "the replay ran to its end")
    page.key("Escape", "Escape", text="\x1b")
    page.wait_for("document.documentElement.dataset.exitCode === '0'")
    check(page.errors() == [], "script errors: %s" % page.errors())
    page.close()


@test
def keys_and_touch_do_what_the_readme_says(b, server):
    """Lower-case shift letters as their capitals; Tab moves the focus; Enter on a focused button
    presses it; the same file picked twice opens twice; a pinch zooms, a swipe turns and a double
    tap freezes, each as the keys they stand for."""
    server.put_file("torus.mdl", TORUS)
    page = b.new_page()
    page.go(url(server, model="torus.mdl"))
    page.wait_for("document.documentElement.dataset.state === 'report'")
    page.key("Enter", "Enter", text="\r")

    def view(rest=True):
        if rest:
            wait_at_rest(page)
        return view_of(link(page))

    for key, code, modifiers, keys in (("k", "KeyK", 0, "K"), ("K", "KeyK", 8, "KK"),
                                       ("q", "KeyQ", 0, "KKQ")):
        page.key(key, code, text=key, modifiers=modifiers)
        check(view() == render(TORUS, keys)[1], "%r does not do what %r does" % (key, keys))
    before = view()
    page.key("Tab", "Tab")
    check(page.evaluate("document.activeElement.id") == "screen", "Tab did not reach the picture")
    page.key("Tab", "Tab")
    check(page.evaluate("document.activeElement.dataset.key") == "7" and view() == before,
          "the second Tab did not reach the first button, or was a key")
    page.evaluate("document.querySelector('[data-key=\"+\"]').focus()")
    page.key("Enter", "Enter", text="\r")
    # At rest, as the renderer's view is some passes after the key: the turn of a still view
    # still moves the basis's tiniest entries for a pass or two.
    check(view() == render(TORUS, "KKQ+", 5)[1], "Enter on + did not zoom (or froze)")
    page.evaluate("document.activeElement.blur()")
    page.go(url(server, model="torus.mdl", frames=0))
    held(page)
    centre = box(page, "#screen")
    x, y = (centre["left"] + centre["right"]) / 2, (centre["top"] + centre["bottom"]) / 2
    page.touch("touchStart", [(x - 50, y), (x + 50, y)])
    page.touch("touchMove", [(x - 62, y), (x + 62, y)])
    page.touch("touchMove", [(x - 65, y), (x + 65, y)])
    page.touch("touchEnd", [])
    check(view() == render(TORUS, "++", 5)[1], "a pinch from 100 to 130 pixels is not ++")
    page.touch("touchStart", [(x - 40, y)])
    for step in range(1, 5):
        page.touch("touchMove", [(x - 40 + 22 * step, y)])
    page.touch("touchEnd", [])
    time.sleep(0.2)
    check(view(False).split(".")[3:6] == render(TORUS, "++66")[1].split(".")[3:6],
          "a swipe of 88 pixels to the right is not 66")
    for _ in range(2):
        page.touch("touchStart", [(x, y)])
        page.touch("touchEnd", [])
    check(view().split(".")[3:6] == ["00000000"] * 3, "a double tap did not freeze")
    check(page.evaluate("scrollY") == 0, "the touches moved the page")
    page.go(server.base + "index.html")
    for _ in range(2):  # the same file picked again: a new run, from its report
        live(page, TORUS)
    check(page.errors() == [], "script errors: %s" % page.errors())
    page.close()


@test
def the_page_says_what_went_wrong_and_fetches_only_what_it_may(b, server):
    """Names that are the run's own folders open; each failure to fetch has its line, an invalid
    file the renderer's reason, exit 100 its own; the title names the file; ENTER and the link
    only when they serve; a data: or javascript: model is refused; an inline script does not
    run; the controls have names, and what changes is announced."""
    for name in ("tmp", "dev", "proc"):
        server.put_file(name, TORUS)
    invalid = server.put_file("cut.mdl", os.path.join(FIXTURES, "cut_triangles.mdl"))
    server.put_file("missing_frames.mdl", os.path.join(FIXTURES, "missing_frames.mdl"))
    page = b.new_page()
    for name in ("tmp", "dev", "proc"):
        page.go(url(server, model=name, frames=0))
        held(page)
        check(page.evaluate("document.title") == "Wirepose - " + name, "the title for " + name)
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(TORUS, os.path.join(folder, "dev"))
        page.go(server.base + "index.html?frames=0")
        pick(page, os.path.join(folder, "dev"), "held")
    with tempfile.TemporaryDirectory() as folder:
        reason = subprocess.run([os.path.join(BUILD, "wirepose-render"), invalid,
                                 os.path.join(folder, "out.png")],
                                stderr=subprocess.PIPE).stderr.decode().strip()
    reason = reason[reason.index("the model is invalid: "):]
    visible = "document.getElementById('%s').getClientRects().length > 0"
    for model, says, code in (
            ("missing.mdl", "could not fetch missing.mdl: HTTP 404 File not found", "2"),
            ("http://127.0.0.1:1/none.mdl", "could not reach the host of "
                                            "http://127.0.0.1:1/none.mdl", "2"),
            ("cut.mdl", "cut.mdl: " + reason, "3"),
            ("missing_frames.mdl", None, "100"),
            ("data:application/octet-stream;base64,AAAA",
             "model= takes an http or https URL or a path on this site.", None),
            ("javascript:alert(1)", "model= takes an http or https URL or a path on this site.",
             None)):
        page.go(url(server, model=model, keys="  " if code == "100" else "", frames=0))
        page.wait_for("document.documentElement.dataset.state === 'ended'")
        if says is None:
            check("lacks the frame that Space or \\ reached" in status(page),
                  "exit 100 says %r" % status(page))
        else:
            check(status(page) == says, "%s: the status says %r" % (model, status(page)))
        check(page.evaluate("document.documentElement.dataset.exitCode") == code,
              "%s: the exit code" % model)
        # After a picture, the link to it stays; before one, none is offered.
        shown = int(page.evaluate("document.documentElement.dataset.passes")) >= 1
        check(not page.evaluate(visible % "enter") and page.evaluate(visible % "link") == shown,
              "%s: ENTER or the link is offered, or the link is not" % model)
        title = "Wirepose" if code is None else "Wirepose - " + model.split("/")[-1]
        check(page.evaluate("document.title") == title, "%s: the title is %r"
              % (model, page.evaluate("document.title")))
    check(page.evaluate("""(() => { const S = document.createElement("script");
        S.textContent = "window.Injected = 1"; document.body.append(S);
        return window.Injected === undefined; })()"""), "an inline script ran")
    page.go(url(server, model="tmp"))
    page.wait_for("document.documentElement.dataset.state === 'report'")
    check(page.evaluate(visible % "enter") and not page.evaluate(visible % "link"),
          "at the report: ENTER missing or the link offered")
    names = page.evaluate("""[document.getElementById('screen').getAttribute('aria-label'),
        document.getElementById('screen').getAttribute('role'),
        document.getElementById('console').getAttribute('aria-live'),
        document.getElementById('status').getAttribute('role'),
        document.getElementById('keys').getAttribute('role'),
        document.getElementById('keys').getAttribute('aria-label'),
        ...[...document.querySelectorAll('#keys button')].map((B) => B.getAttribute('aria-label'))]""")
    check(names[0].endswith("of tmp, as the viewer draws it") and names[1:6] ==
          ["img", "polite", "status", "group", "Steering keys"] and
          "turn faster within the screen plane" in names and
          all(n and n[0].isalpha() and n[0].islower() for n in names[6:]), "names: %s" % names)
    check(page.errors() == [], "script errors: %s" % page.errors())
    page.close()


# What the site's service worker is asked, from a page of the site.
ACTIVE = ("navigator.serviceWorker.getRegistration().then((R) => R && R.active && "
          "R.active.state === 'activated')")
WAITING = ("navigator.serviceWorker.getRegistration().then((R) => R && R.waiting && "
           "R.waiting.state === 'installed')")
UPDATE = "navigator.serviceWorker.getRegistration().then((R) => R.update())"
CONTROLLED = "navigator.serviceWorker.controller !== null"
FETCHES = "fetch(%s).then((R) => R.ok, () => false)"
KEPT = """caches.keys().then((Names) => Promise.all(Names.map((Name) => caches.open(Name)
    .then((Cache) => Cache.keys())
    .then((Requests) => [Name, Requests.map((R) => R.url).sort()]))))"""
SERVED = """Promise.all(%s.map((Name) => fetch(Name).then((R) => R.arrayBuffer())
    .then((Bytes) => crypto.subtle.digest("SHA-256", Bytes))
    .then((Digest) => [...new Uint8Array(Digest)].map((B) => B.toString(16).padStart(2, "0"))
    .join(""))))"""
# A build's own code: the page's script, the program's glue and the program.
CODE = ["page.js", "wirepose-web.js", "wirepose-web.wasm"]


def files_of(folder):
    files = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), "rb") as data:
            files[name] = data.read()
    return files


def build_name(files):
    """The build's name, as web.sh stamped it into the site's worker."""
    return files["sw.js"].decode().split('const Build = "', 1)[1].split('"', 1)[0]


def stamp(folder):
    subprocess.run([os.path.join(SOURCE, "scripts/web.sh"), "--stamp", folder], check=True)


def leb128(number):
    out = bytearray()
    while True:
        byte, number = number & 0x7F, number >> 7
        out.append(byte | (0x80 if number else 0))
        if not number:
            return bytes(out)


def other_build(folder, label):
    """A copy of the site whose page.js, glue and program say they are build LABEL (a line
    appended to each script, a custom section "build" to the program), stamped as web.sh
    stamps a build: its files."""
    shutil.copytree(SITE, folder)
    for name, line in (("page.js", "window.PageBuild = %r;"),
                       ("wirepose-web.js", "window.GlueBuild = %r;")):
        with open(os.path.join(folder, name), "a") as script:
            script.write("\n" + line % label + "\n")
    payload = leb128(len(b"build")) + b"build" + label.encode()
    with open(os.path.join(folder, "wirepose-web.wasm"), "ab") as program:
        program.write(b"\0" + leb128(len(payload)) + payload)
    stamp(folder)
    return files_of(folder)


@test
def a_reload_with_no_network_shows_the_page_and_opens_a_file(b, server):
    """Once the page has been loaded, its worker keeps every file of the site but itself, and no
    model: with the network cut off (a model fetched before now fails), a reload of the folder,
    or of index.html with a query, shows the page, and a file picked there opens."""
    own = Server()  # an origin of the test's own, and so a worker and caches
    try:
        own.put_file("torus.mdl", TORUS)
        page = b.new_page()
        page.go(own.base)
        page.wait_until(ACTIVE)
        page.go(url(own, model="torus.mdl"))
        page.wait_for("document.documentElement.dataset.state === 'report'")
        check(page.evaluate(CONTROLLED), "the worker does not control the page")
        site = sorted(own.base + n for n in os.listdir(SITE) if n != "sw.js")
        check(page.evaluate(KEPT) == [["wirepose-" + build_name(files_of(SITE)), site]],
              "the caches hold %s" % page.evaluate(KEPT))
        report = panel(page)
        page.offline()
        try:
            check(not page.evaluate(FETCHES % "'torus.mdl'"), "a model fetched with no network")
            for address, until in ((own.base, "report"), (url(own, frames=0), "held")):
                page.go(address)
                page.wait_for("document.documentElement.dataset.state === 'empty'")
                pick(page, TORUS, until)
                check(until == "held" or panel(page) == report,
                      "%s: the report differs: %r" % (address, panel(page)))
            check(canvas_pixels(page) == rendered_pixels(TORUS, "", 0, 1), "the picture differs")
        finally:
            page.offline(False)
        check(page.errors() == [], "script errors: %s" % page.errors())
        page.close()
    finally:
        own.close()


@test
def a_new_build_replaces_the_old_ones_files_together(b, server):
    """Builds served in place of each other: at every load page.js, the glue and the program
    are all one build's, and so is what the worker serves the page. With a new build, a reload
    shows the old build, then at once the new one, and the old one's cache is gone; a second
    page open keeps the old build, and the new one from taking over, until it is closed; a page
    left untouched takes a new build once it has installed, a page in use keeps its own.
    Stamping the built site again gives the worker web.sh wrote."""
    own = Server()
    pages = []
    try:
        with tempfile.TemporaryDirectory() as folder:
            again = os.path.join(folder, "again")
            shutil.copytree(SITE, again)
            stamp(again)
            check(files_of(again)["sw.js"] == files_of(SITE)["sw.js"],
                  "stamping the built site again gives another worker")
            builds = {label: other_build(os.path.join(folder, label), label) for label in "BC"}
        builds["A"] = files_of(SITE)
        names = {label: build_name(files) for label, files in builds.items()}
        check(len(set(names.values())) == 3, "the builds' names are %s" % names)
        served = {label: [hashlib.sha256(files[n]).hexdigest() for n in CODE]
                  for label, files in builds.items()}

        dated = [time.time()]

        def deploy(label):
            """LABEL's files in place of the last build's, dated seconds after them: the server
            tells a file changed by its date, to the second."""
            dated[0] = max(time.time(), dated[0]) + 2
            for name, data in builds[label].items():
                os.utime(own.put(name, data), (dated[0], dated[0]))

        def whole(page, label):
            """The page's last load and what its worker serves it are all build LABEL's."""
            load = page.loads()[-1]
            marks = [load.get(what, "none") for what in ("page", "glue", "program")]
            check(marks == [None if label == "A" else label] * 3,
                  "%s: page.js, glue and program say %s, not %s" % (load["address"], marks, label))
            check(page.evaluate(SERVED % json.dumps(CODE)) == served[label],
                  "%s: the worker serves another build than %s" % (load["address"], label))

        def settled(page, count):
            """Until the page's load COUNT has compiled its program."""
            try:
                page.wait_until("(() => { const L = JSON.parse(sessionStorage.getItem("
                                "'WatchedLoads') || '[]'); return L.length === %d && "
                                "'program' in L[%d]; })()" % (count, count - 1), 30)
            except browser.BrowserError:
                raise Failure("load %d never came: the loads were %s" % (count, page.loads()))

        first = b.new_page()
        pages.append(first)
        first.watch_loads()
        first.go(own.base)
        first.wait_until(ACTIVE)
        first.go(own.base)
        settled(first, 2)
        check(first.evaluate(CONTROLLED), "the worker does not control the page")
        whole(first, "A")
        second = b.new_page()
        pages.append(second)
        second.watch_loads()
        second.go(own.base + "index.html")
        settled(second, 1)
        whole(second, "A")

        # B while two pages are open: it installs and waits, and each page stays wholly A.
        deploy("B")
        first.go(own.base)
        settled(first, 3)
        first.wait_until(WAITING)
        ask = """navigator.serviceWorker.getRegistration().then((R) => new Promise((Answer) => {
            const Channel = new MessageChannel();
            Channel.port1.onmessage = (Event) => Answer(Event.data);
            R.waiting.postMessage("take-over", [Channel.port2]); }))"""
        check(first.evaluate(ask) is False, "B takes over with two pages open")
        for page in (first, second):
            whole(page, "A")
        second.close()
        pages.remove(second)
        b.wait_closed(second.target)

        # The one page left: a reload shows A, then B at once; A's cache is gone.
        first.go(own.base)
        settled(first, 5)
        check([load["page"] for load in first.loads()[3:]] == [None, "B"],
              "the reload after B: %s" % first.loads()[3:])
        whole(first, "B")
        kept = [name for name, _ in first.evaluate(KEPT)]
        check(kept == ["wirepose-" + names["B"]], "the caches are %s" % kept)

        # C found while the page is untouched: it takes over. B again once a file is open: not.
        deploy("C")
        first.evaluate(UPDATE)
        settled(first, 6)
        whole(first, "C")
        pick(first, TORUS)
        deploy("B")
        first.evaluate(UPDATE)
        first.wait_until(WAITING)
        time.sleep(1)  # what a take-over would start has had its time
        check(len(first.loads()) == 6 and state(first) == "report", "a page in use reloaded")
        whole(first, "C")
        for load in first.loads():
            check(len({load.get(what) for what in ("page", "glue", "program") if what in load})
                  == 1, "a load of mixed builds: %s" % load)
        check(first.errors() == [], "script errors: %s" % first.errors())
    finally:
        for page in pages:
            page.close()
        own.close()


def colour(text):
    """The red, green and blue of an opaque CSS colour: #rgb, #rrggbb, rgb() or rgba()."""
    text = text.replace(" ", "")
    if text.startswith("#"):
        digits = text[1:] if len(text) == 7 else "".join(c * 2 for c in text[1:])
        return tuple(int(digits[i:i + 2], 16) for i in (0, 2, 4))
    parts = text[text.index("(") + 1:-1].split(",")
    check(len(parts) == 3 or float(parts[3]) == 1, "%s is not opaque" % text)
    return tuple(int(p) for p in parts[:3])


@test
def the_page_installs_as_an_app(b, server):
    """The manifest: its names, a one-line description, start and scope the site's folder,
    standalone, the page's own colours, icons of the sizes it names (PNG, in the site), a
    maskable one whose drawing keeps inside the central circle of 80% on the icon's black to the
    edges, and .mdl files handed to the page; Chromium reads it without errors and finds the page
    installable, with no policy violation or script error."""
    with open(os.path.join(SITE, "manifest.webmanifest")) as text:
        manifest = json.load(text)
    check(manifest["name"] == manifest["short_name"] == "Wirepose" and
          manifest["description"] and "\n" not in manifest["description"] and
          manifest["start_url"] == manifest["scope"] == "." and
          manifest["display"] == "standalone", "the manifest's fields: %s" % manifest)
    check(manifest["file_handlers"] == [{"action": "./", "accept": {"model/x-mdl": [".mdl"]}}],
          "the file handlers: %s" % manifest["file_handlers"])
    icons = {}
    for icon in manifest["icons"]:
        name = icon["src"]
        check("/" not in name and os.path.isfile(os.path.join(SITE, name)) and
              icon["type"] == "image/png", "the icon %s" % icon)
        with open(os.path.join(SITE, name), "rb") as png:
            data = png.read()
        width, height = (int.from_bytes(data[at:at + 4], "big") for at in (16, 20))
        check(data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR" and
              icon["sizes"] == "%dx%d" % (width, height),
              "%s is not a %s PNG" % (name, icon["sizes"]))
        icons[(icon["sizes"], icon.get("purpose", "any"))] = data
    check(sorted(icons) == [("192x192", "any"), ("512x512", "any"), ("512x512", "maskable")],
          "the icons are %s" % sorted(icons))
    # The maskable icon: the plain one's black (a point inside its square, off the drawing)
    # everywhere outside the central circle, and the drawing inside it.
    at = (256 * 512 + 24) * 4
    black = pixels_of_png(icons[("512x512", "any")])[at:at + 4]
    masked = pixels_of_png(icons[("512x512", "maskable")])
    drawn = outside = 0
    for y in range(512):
        row = masked[y * 2048:(y + 1) * 2048]
        for x in range(512):
            if row[x * 4:x * 4 + 4] != black:
                drawn += 1
                outside += (x + 0.5 - 256) ** 2 + (y + 0.5 - 256) ** 2 > (0.4 * 512) ** 2
    corners = [masked[i * 4:i * 4 + 4] for i in (0, 511, 511 * 512, 512 * 512 - 1)]
    check(black[3] == 255 and corners == [black] * 4 and outside == 0 and drawn > 1000,
          "the maskable icon: corners %s, not %s; %d pixels drawn, %d outside the circle"
          % (corners, black, drawn, outside))

    page = b.new_page()
    page.watch_violations()
    page.go(server.base)
    page.wait_until(ACTIVE)
    read = page.app_manifest()
    check(read["url"] == server.base + "manifest.webmanifest" and read["errors"] == [],
          "Chromium reads %s with %s" % (read["url"], read["errors"]))
    body = colour(page.evaluate("getComputedStyle(document.body).backgroundColor"))
    for what, text in (("background", read["manifest"]["backgroundColor"]),
                       ("theme", read["manifest"]["themeColor"]),
                       ("page's theme", page.evaluate(
                           "document.querySelector('meta[name=theme-color]').content"))):
        check(colour(text) == body, "the %s colour %s is not the page's %s" % (what, text, body))
    check(page.installability_errors() == [], "not installable: %s" % page.installability_errors())
    icon = page.evaluate("document.querySelector('link[rel=icon]').href")
    check(icon[len(server.base):] in [i["src"] for i in manifest["icons"]] and
          page.evaluate(FETCHES % json.dumps(icon)), "the page's icon %s" % icon)
    check(page.violations() == [] and page.errors() == [],
          "policy violations %s, script errors %s" % (page.violations(), page.errors()))
    page.close()


def main():
    runnable = [f for f in TESTS if KIND == "chromium" or f.firefox]
    if LISTING:
        print("\n".join(f.__name__ for f in runnable))
        return 0
    unknown = [name for name in CHOSEN if name not in [f.__name__ for f in runnable]]
    if unknown:
        print("FAIL no such test in %s: %s" % (KIND, ", ".join(unknown)))
        return 1
    failed = ran = 0
    server = Server()
    try:
        with browser.open_browser(KIND) as b:
            for function in runnable:
                if CHOSEN and function.__name__ not in CHOSEN:
                    continue
                ran += 1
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
    return 1 if failed or ran == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
