#!/usr/bin/env python3
"""What a frame of the sphere costs the web page, beside what BM_DrawFrame/sphere costs natively
in the same run, in headless Chromium: the page's program drawing frames as the benchmark draws
them (turned, projected, drawn on pages no canvas shows), and the page's whole pass of its main
loop while the sphere turns live (that frame, then shown on the canvas); how soon after the
navigation the first picture of the bundled sample is held, and a link to a view (the best of
three, the program in the browser's cache); the replay of keys=2222&frames=2000 on the sphere
beside wirepose-render's time for the same picture (the best of three each); and what 20 runs
ended with ESC leave behind (instances, script heap). Ends with status 1 when the page's frame
takes more than twice the native one, the first picture or the view more than 300 ms, the replay
more than twice the renderer's time, or more than one instance stays.
  bench/web_frame.py [SITE [BUILD [FRAMES]]]   defaults: build/site build 600"""

import contextlib
import csv
import io
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
SITE = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "site")
BUILD = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "build")
FRAMES = int(sys.argv[3]) if len(sys.argv) > 3 else 600
TARGET = 2.0
FIRST_PICTURE_MS = 300
REPLAY_TARGET = 2.0
REPLAY_FRAMES = 2000
sys.argv = [sys.argv[0], SITE, BUILD, ROOT]

import browser  # noqa: E402
import page_test  # noqa: E402


def native_frame_ns():
    out = subprocess.run([os.path.join(BUILD, "wirepose_bench"),
                          "--benchmark_filter=^BM_DrawFrame/sphere$", "--benchmark_repetitions=3",
                          "--benchmark_report_aggregates_only=true", "--benchmark_format=csv"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True).stdout
    text = out.decode()
    rows = csv.reader(io.StringIO(text[text.index("name,"):]))
    header = next(rows)
    for row in rows:
        if row[0] == "BM_DrawFrame/sphere_median":
            return float(row[header.index("cpu_time")])
    raise SystemExit("no median of BM_DrawFrame/sphere")


@contextlib.contextmanager
def page_with(name, path):
    """A page of a browser of its own, on a local server that also serves the model file."""
    server = page_test.Server()
    try:
        server.put_file(name, path)
        with browser.Browser() as b:
            yield server, b.new_page()
    finally:
        server.close()


def page_frame_ns():
    """The page's frame as the benchmark draws it, and its whole pass, in nanoseconds."""
    with page_with("sphere.mdl", os.path.join(BUILD, "fixtures", "sphere.mdl")) as (server, page):
        page.go(server.base + "index.html")
        drawn = page.evaluate("""(async () => {
          const P = await createWireposeRun({ wirepose: {}, noInitialRun: true });
          P.FS.writeFile("/sphere.mdl", new Uint8Array(await (await fetch("sphere.mdl"))
                                                       .arrayBuffer()));
          const Name = P._malloc(16);
          P.stringToUTF8("/sphere.mdl", Name, 16);
          return P._WebDrawFrames(Name, %d);
        })()""" % FRAMES, 120)
        page.go(page_test.url(server, model="sphere.mdl", scale=2))
        page.wait_for("document.documentElement.dataset.state === 'report'")
        page.key("Enter", "Enter", text="\r")
        for _ in range(4):
            page.key("2", "Numpad2", text="2", keypad=True)
        page.wait_for("document.documentElement.dataset.passes > %d" % FRAMES, FRAMES / 20 + 30)
        passes = page.evaluate("performance.getEntriesByName('wirepose-pass')"
                               ".map((E) => E.duration)")
        # performance.now() is coarse (0.1 ms in a page without isolation): the mean of many
        # passes, not one pass, tells their time.
        return drawn * 1000, statistics.mean(passes[10:]) * 1e6, len(passes)


def held_ms(page, address, timeout=20):
    """The best time from the navigation to the held picture, once the program is in the
    browser's cache."""
    times = []
    for _ in range(4):  # the first fills the browser's cache
        page.go(address)
        page.wait_for("document.documentElement.dataset.state === 'held'", timeout)
        times.append(page.evaluate("performance.getEntriesByName('wirepose-held')[0].startTime"))
    return min(times[1:])


def first_picture_and_view_ms():
    """The first picture of the bundled sample, held; then a link to a view of it, held."""
    with page_with("torus.mdl", os.path.join(ROOT, "samples", "torus.mdl")) as (server, page):
        first = held_ms(page, page_test.url(server, model="torus.mdl", frames=0, scale=2))
        page.go(page_test.url(server, model="torus.mdl", keys="22+++K6", frames=40, scale=2))
        page.wait_for("document.documentElement.dataset.state === 'held'")
        return first, held_ms(page, page.evaluate("document.getElementById('link').href"))


def replay_and_render_ms():
    """keys=2222&frames=2000 on the sphere: the page's replay to its held picture, and
    wirepose-render's whole run for the same picture."""
    sphere = os.path.join(BUILD, "fixtures", "sphere.mdl")
    with page_with("sphere.mdl", sphere) as (server, page):
        replay = held_ms(page, page_test.url(server, model="sphere.mdl", keys="2222",
                                             frames=REPLAY_FRAMES), 120)
    rendered = []
    with tempfile.TemporaryDirectory() as folder:
        for _ in range(3):
            start = time.perf_counter()
            subprocess.run([os.path.join(BUILD, "wirepose-render"), "-f", "--keys", "2222", "--frames",
                            str(REPLAY_FRAMES), "--scale", "1", sphere,
                            os.path.join(folder, "out.png")], check=True)
            rendered.append((time.perf_counter() - start) * 1000)
    return replay, min(rendered)


def after_twenty_runs():
    """Instances held and the script heap, after 2 and after 20 runs ended with ESC."""
    with page_with("torus.mdl", os.path.join(ROOT, "samples", "torus.mdl")) as (server, page):
        page.watch_instances()
        page.go(server.base + "index.html")
        heaps = {}
        for run in range(1, 21):
            page_test.live(page, os.path.join(ROOT, "samples", "torus.mdl"))
            page.key("Escape", "Escape", text="\x1b")
            page.wait_for("document.documentElement.dataset.state === 'ended'")
            if run in (2, 20):
                heaps[run] = page.heap()
        return page.instances(), heaps[2], heaps[20]


native = native_frame_ns()
frame, whole, count = page_frame_ns()
first, view = first_picture_and_view_ms()
replay, rendered = replay_and_render_ms()
instances, heap_2, heap_20 = after_twenty_runs()
print("BM_DrawFrame/sphere (native):          %8.1f us" % (native / 1000))
print("the page's frame, drawn as it is:      %8.1f us  (%.2f x native, target at most %.1f)"
      % (frame / 1000, frame / native, TARGET))
print("the page's pass, shown on its canvas:  %8.1f us  (%d passes)" % (whole / 1000, count))
print("the first picture held after:          %8.1f ms  (target at most %d)"
      % (first, FIRST_PICTURE_MS))
print("a link to a view held after:           %8.1f ms  (target at most %d)"
      % (view, FIRST_PICTURE_MS))
print("frames=%d replayed, held after:      %8.1f ms  (%.2f x wirepose-render's %.1f ms, "
      "target at most %.1f)" % (REPLAY_FRAMES, replay, replay / rendered, rendered,
                               REPLAY_TARGET))
print("after 20 runs ended with ESC:          %8d instances held, script heap %.2f MB "
      "(%.2f MB after 2)" % (instances, heap_20 / 1e6, heap_2 / 1e6))
sys.exit(0 if frame / native <= TARGET and first <= FIRST_PICTURE_MS and
         view <= FIRST_PICTURE_MS and replay / rendered <= REPLAY_TARGET and instances <= 1
         else 1)
