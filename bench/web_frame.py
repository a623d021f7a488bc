#!/usr/bin/env python3
"""What a frame of the sphere costs the web page, beside what BM_DrawFrame/sphere costs natively
in the same run, in headless Chromium: the page's program drawing frames as the benchmark draws
them (turned, projected, drawn on pages no canvas shows), and the page's whole pass of its main
loop while the sphere turns (that frame, then shown on the canvas); and how soon after the
navigation the first picture of the bundled sample is held (the best of three, the program in the
browser's cache). Ends with status 1 when the page's frame takes more than twice the native one,
or the first picture more than 300 ms.
  bench/web_frame.py [SITE [BUILD [FRAMES]]]   defaults: build/site build 600"""

import contextlib
import csv
import io
import os
import statistics
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
SITE = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "site")
BUILD = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "build")
FRAMES = int(sys.argv[3]) if len(sys.argv) > 3 else 600
TARGET = 2.0
FIRST_PICTURE_MS = 300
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
        page.go(page_test.url(server, model="sphere.mdl", keys="2222", frames=FRAMES, scale=2))
        page.wait_for("document.documentElement.dataset.state === 'held'", FRAMES / 20 + 30)
        passes = page.evaluate("performance.getEntriesByName('wirepose-pass')"
                               ".map((E) => E.duration)")
        # performance.now() is coarse (0.1 ms in a page without isolation): the mean of many
        # passes, not one pass, tells their time.
        return drawn * 1000, statistics.mean(passes[10:]) * 1e6, len(passes)


def first_picture_ms():
    """The best time to the held first picture, once the program is in the browser's cache."""
    with page_with("torus.mdl", os.path.join(ROOT, "samples", "torus.mdl")) as (server, page):
        address = page_test.url(server, model="torus.mdl", frames=0, scale=2)
        times = []
        for _ in range(4):  # the first fills the browser's cache
            page.go(address)
            page.wait_for("document.documentElement.dataset.state === 'held'")
            times.append(page.evaluate(
                "performance.getEntriesByName('wirepose-held')[0].startTime"))
        return min(times[1:])


native = native_frame_ns()
frame, whole, count = page_frame_ns()
first = first_picture_ms()
print("BM_DrawFrame/sphere (native):          %8.1f us" % (native / 1000))
print("the page's frame, drawn as it is:      %8.1f us  (%.2f x native, target at most %.1f)"
      % (frame / 1000, frame / native, TARGET))
print("the page's pass, shown on its canvas:  %8.1f us  (%d passes)" % (whole / 1000, count))
print("the first picture held after:          %8.1f ms  (target at most %d)"
      % (first, FIRST_PICTURE_MS))
sys.exit(0 if frame / native <= TARGET and first <= FIRST_PICTURE_MS else 1)
