#!/usr/bin/env python3
"""The web page as a laptop's and a phone's screen show it, in the tests' headless Chromium: the
bundled sample turned and held, beside or under its panel, with the steering keys; and a gallery
of the generator's models, one of them refused. Writes OUT/web-page-laptop.png and
OUT/web-gallery.png (1366 x 768), OUT/web-page-phone.png and OUT/web-gallery-phone.png (390 x 844
at 2 device pixels a CSS pixel), the README's pictures.
  scripts/web_screenshots.py [SITE [OUT]]   defaults: build/site docs"""

import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
SITE = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "site"))
OUT = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "docs"))
sys.argv = [sys.argv[0], SITE, os.path.join(ROOT, "build"), ROOT]

import browser  # noqa: E402
import page_test  # noqa: E402

FIXTURES = os.path.join(ROOT, "build", "fixtures")
GALLERY = [os.path.join(ROOT, "samples", "torus.mdl")] + [
    os.path.join(FIXTURES, n + ".mdl") for n in ("sphere", "spiky", "three_frames", "picture",
                                                 "later_sample", "textured", "cut_triangles")]

server = page_test.Server()
try:
    server.put_file("torus.mdl", os.path.join(ROOT, "samples", "torus.mdl"))
    with browser.Browser() as b:
        for name, width, height, density in (("laptop", 1366, 768, 1), ("phone", 390, 844, 2)):
            page = b.new_page(width, height, density)
            page.go(page_test.url(server, model="torus.mdl", keys="22227777", frames=30))
            page_test.held(page)
            page.screenshot(os.path.join(OUT, "web-page-%s.png" % name))
            page.go(server.base + "index.html")
            page.pick_files("#open", GALLERY)
            page_test.all_drawn(page)
            gallery = "web-gallery-phone.png" if name == "phone" else "web-gallery.png"
            page.screenshot(os.path.join(OUT, gallery))
            page.close()
finally:
    server.close()
