#!/usr/bin/env python3
"""What a frame of the sphere costs the web page, beside what BM_DrawFrame/sphere costs natively
in the same run: the page's time for each pass of its main loop while the sphere turns (drawn,
presented on the canvas), in headless Chromium, against the native benchmark's median. Ends with
status 1 when the page takes more than twice the native frame.
  bench/web_frame.py [SITE [BUILD [FRAMES]]]   defaults: build/site build 600"""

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


def page_frame_ns():
    server = page_test.Server()
    try:
        server.put_file("sphere.mdl", os.path.join(BUILD, "fixtures", "sphere.mdl"))
        with browser.Browser() as b:
            page = b.new_page()
            page.go(page_test.url(server, model="sphere.mdl", keys="2222", frames=FRAMES,
                                  scale=2))
            page.wait_for("document.documentElement.dataset.state === 'held'", FRAMES / 20 + 30)
            passes = page.evaluate("performance.getEntriesByName('wirepose-pass')"
                                   ".map((E) => E.duration)")
            # performance.now() is coarse (0.1 ms in a page without isolation): the mean of many
            # passes, not one pass, tells their time.
            return statistics.mean(passes[10:]) * 1e6, len(passes)
    finally:
        server.close()


native = native_frame_ns()
page, count = page_frame_ns()
print("BM_DrawFrame/sphere (native): %8.1f us" % (native / 1000))
print("the page's pass (%d frames):  %8.1f us" % (count, page / 1000))
print("ratio: %.2f (target at most %.1f)" % (page / native, TARGET))
sys.exit(0 if page / native <= TARGET else 1)
