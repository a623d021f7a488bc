#!/usr/bin/env python3
"""What the web page's gallery costs, in headless Chromium: 200 copies of the bundled sample
picked, from the gallery's start to its last tile drawn, beside wirepose-render's thumbnails of
them as the desktop's thumbnailer asks for them (-f --turn --fit --thumbnail 128), one process
after another (the best of two each); how long the page takes to answer a key while the tiles
are drawn (the most of 20 keys: from the key's event to its handler's end); and the memory of
the browser's processes with 20 tiles drawn and with all 200. Ends with status 1 when the
gallery takes more than 3 times the renderer's time or a key waits more than 100 ms.
  bench/web_gallery.py [SITE [BUILD]]   defaults: build/site build"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
SITE = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "site")
BUILD = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "build")
MODELS = 200
TARGET = 3.0
ANSWER_MS = 100
sys.argv = [sys.argv[0], SITE, BUILD, ROOT]

import browser  # noqa: E402
import page_test  # noqa: E402


def rendered_ms(paths, folder):
    times = []
    for _ in range(2):
        start = time.perf_counter()
        for path in paths:
            subprocess.run([os.path.join(BUILD, "wirepose-render"), "-f", "--turn", "--fit",
                            "--thumbnail", "128", path, os.path.join(folder, "out.png")],
                           check=True)
        times.append((time.perf_counter() - start) * 1000)
    return min(times)


def resident_mb(pid):
    """The resident memory of the process and all its descendants."""
    total = 0
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            chain, ancestor = int(entry), int(entry)
            while ancestor not in (pid, 0, 1):
                with open("/proc/%d/stat" % ancestor) as stat:
                    ancestor = int(stat.read().rsplit(")", 1)[1].split()[1])
            if ancestor == pid or chain == pid:
                total += int(fields[21]) * os.sysconf("SC_PAGE_SIZE")
        except (OSError, ValueError, IndexError):
            continue
    return total / 1e6


def gallery(paths):
    """The gallery's time to its last tile, the longest answer to a key, and the memory."""
    server = page_test.Server()
    results = []
    try:
        with browser.Browser() as b:
            page = b.new_page()
            for _ in range(2):
                page.go(server.base + "index.html")
                page.evaluate("""window.Answers = [];
                  document.addEventListener("keydown", (Event) => queueMicrotask(() =>
                    Answers.push(performance.now() - Event.timeStamp)), true)""")
                page.pick_files("#open", paths)
                page.wait_for("Number(document.documentElement.dataset.drawn) >= 20")
                memory_20 = resident_mb(b.process.pid)
                page.evaluate("document.querySelector('.tile').focus()")
                for _ in range(20):
                    page.key("ArrowRight", "ArrowRight")
                    time.sleep(0.02)
                during = page.evaluate("Number(document.documentElement.dataset.drawn)")
                page_test.all_drawn(page, 120)
                took = page.evaluate("performance.getEntriesByName('wirepose-gallery-drawn')[0]"
                                     ".startTime - performance.getEntriesByName("
                                     "'wirepose-gallery')[0].startTime")
                results.append((took, max(page.evaluate("Answers")), during, memory_20,
                                resident_mb(b.process.pid)))
    finally:
        server.close()
    return min(results)


with tempfile.TemporaryDirectory() as folder:
    paths = []
    for k in range(MODELS):
        paths.append(os.path.join(folder, "model%03d.mdl" % k))
        shutil.copy(os.path.join(ROOT, "samples", "torus.mdl"), paths[-1])
    native = rendered_ms(paths, folder)
    took, answer, during, memory_20, memory_all = gallery(paths)
print("wirepose-render --thumbnail, %d runs:  %8.1f ms" % (MODELS, native))
print("the gallery's %d tiles drawn in:       %8.1f ms  (%.2f x the renderer, target at most %.1f)"
      % (MODELS, took, took / native, TARGET))
print("a key answered while drawing within:   %8.1f ms  (the last key with %d tiles drawn; "
      "target at most %d)" % (answer, during, ANSWER_MS))
print("the browser's memory:                  %8.1f MB with 20 tiles, %.1f MB with %d"
      % (memory_20, memory_all, MODELS))
sys.exit(0 if took / native <= TARGET and answer <= ANSWER_MS else 1)
