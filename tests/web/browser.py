"""Headless Chromium driven over the DevTools protocol, through the pipe it offers
(--remote-debugging-pipe: commands on its descriptor 3, answers and events on 4, each message
JSON ended by a NUL byte). Just what the page's tests need: pages, scripts, keys, files, drags."""

import json
import os
import select
import shutil
import subprocess
import tempfile
import time


class BrowserError(Exception):
    pass


def chromium_path():
    for name in (os.environ.get("CHROMIUM"), "chromium", "chromium-browser", "google-chrome"):
        if name and shutil.which(name):
            return shutil.which(name)
    raise BrowserError("no chromium found on PATH (or in CHROMIUM)")


class Browser:
    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="wirepose-chromium-")
        to_browser_read, self.to_browser = os.pipe()
        self.from_browser, from_browser_write = os.pipe()
        args = [chromium_path(), "--headless=new", "--remote-debugging-pipe", "--disable-gpu",
                "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--disable-extensions",
                "--user-data-dir=" + self.profile]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium does not start as root with its sandbox

        def descriptors():
            os.dup2(to_browser_read, 3)
            os.dup2(from_browser_write, 4)

        self.process = subprocess.Popen(args, pass_fds=(3, 4), preexec_fn=descriptors,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self.next_id = 0
        self.buffer = b""
        self.events = []

    def close(self):
        try:
            self.call("Browser.close")
        except BrowserError:
            pass
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def _read_message(self, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise BrowserError("the browser did not answer in time")
            ready, _, _ = select.select([self.from_browser], [], [], left)
            if ready:
                chunk = os.read(self.from_browser, 1 << 16)
                if not chunk:
                    raise BrowserError("the browser closed its pipe")
                self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=None, timeout=30):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + timeout
        while True:
            answer = self._read_message(deadline)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise BrowserError(method + ": " + answer["error"].get("message", ""))
                return answer.get("result", {})
            self.events.append(answer)

    def wait_closed(self, target, timeout=20):
        """Until the page of that target, closed, is gone from the browser."""
        deadline = time.monotonic() + timeout
        while any(t["targetId"] == target for t in self.call("Target.getTargets")["targetInfos"]):
            if time.monotonic() > deadline:
                raise BrowserError("the closed page is still there")
            time.sleep(0.02)

    def new_page(self, width=1400, height=900, scale=1):
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})
        return Page(self, target, session["sessionId"], width, height, scale)


class Waiting:
    """What a page of either browser does through its evaluate."""

    def wait_for(self, condition, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                if self.evaluate("!!(" + condition + ")"):
                    return
            except BrowserError:
                pass
            time.sleep(0.02)
        raise BrowserError("timed out waiting for " + condition)

    def wait_until(self, expression, timeout=20):
        """Until the expression, or the promise it makes, is true: the page's asynchronous
        answers (its service worker's registration, its caches) as wait_for has its state."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                if self.evaluate("Promise.resolve(%s).then((Value) => !!Value)" % expression):
                    return
            except BrowserError:
                pass
            time.sleep(0.02)
        raise BrowserError("timed out waiting for " + expression)


class Page(Waiting):
    def __init__(self, browser, target, session, width, height, scale):
        self.browser = browser
        self.target = target
        self.session = session
        self.call("Page.enable")
        self.call("Runtime.enable")
        self.resize(width, height, scale)

    def resize(self, width, height, scale=1):
        """The window's size in CSS pixels, and its device pixels per CSS pixel."""
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": scale, "mobile": False})

    def call(self, method, params=None, timeout=30):
        return self.browser.call(method, params, self.session, timeout)

    def errors(self):
        """The uncaught script errors and console errors the page has had."""
        found = []
        for event in self.browser.events:
            if event.get("sessionId") != self.session:
                continue
            if event.get("method") == "Runtime.exceptionThrown":
                found.append(event["params"]["exceptionDetails"].get("text", "exception"))
            if (event.get("method") == "Runtime.consoleAPICalled"
                    and event["params"].get("type") == "error"):
                found.append(" ".join(str(a.get("value", a.get("description", "")))
                                      for a in event["params"].get("args", [])))
        return found

    def go(self, url):
        self.call("Page.navigate", {"url": url})
        self.wait_for("document.readyState === 'complete'")

    def evaluate(self, expression, timeout=30):
        result = self.call("Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                                "returnByValue": True}, timeout)
        if "exceptionDetails" in result:
            raise BrowserError("script failed: " + json.dumps(result["exceptionDetails"]))
        return result["result"].get("value")

    def key(self, key, code, text=None, keypad=False, modifiers=0):
        """A key pressed and released, as a keyboard gives it."""
        down = {"type": "keyDown" if text else "rawKeyDown", "key": key, "code": code,
                "modifiers": modifiers, "isKeypad": keypad}
        # The keys whose default actions a test asks of the browser (a control pressed, the
        # focus moved) need their key code too.
        if key in ("Enter", "Tab", " ", "Escape"):
            down["windowsVirtualKeyCode"] = {"Enter": 13, "Tab": 9, " ": 32, "Escape": 27}[key]
        if text:
            down["text"] = text
            down["unmodifiedText"] = text
        self.call("Input.dispatchKeyEvent", down)
        self.call("Input.dispatchKeyEvent", {"type": "keyUp", "key": key, "code": code,
                                             "modifiers": modifiers, "isKeypad": keypad})

    def front(self):
        """The page in front: a page behind others gets no animation frames."""
        self.call("Page.bringToFront")

    def touch(self, kind, points):
        """Fingers at (x, y) in CSS pixels: kind touchStart, touchMove or touchEnd."""
        self.call("Input.dispatchTouchEvent", {"type": kind, "touchPoints": [
            {"x": x, "y": y, "id": i} for i, (x, y) in enumerate(points)]})

    def watch_instances(self):
        """From the next page on, a weak reference to each wasm instance the page makes."""
        self.call("Page.addScriptToEvaluateOnNewDocument", {"source": """
            window.WatchedInstances = [];
            const Instantiate = WebAssembly.instantiate;
            WebAssembly.instantiate = function (...Args) {
              return Instantiate.apply(this, Args).then((Made) => {
                WatchedInstances.push(new WeakRef(Made.instance || Made));
                return Made;
              });
            };"""})

    def instances(self):
        """How many of the instances watched the page still holds, once the collector has run
        (twice: what a task of the page's just dropped may need a second pass)."""
        for _ in range(2):
            self.evaluate("0")
            self.call("HeapProfiler.collectGarbage")
        return self.evaluate("WatchedInstances.filter((Instance) => Instance.deref()).length")

    def heap(self):
        """The bytes of the page's script heap in use, once the collector has run."""
        self.call("HeapProfiler.collectGarbage")
        return self.call("Runtime.getHeapUsage")["usedSize"]

    def watch_loads(self):
        """From the next page on, each document the tab loads is noted in its session storage,
        which its reloads keep: its address, and the build its page.js, its glue and its program
        each say they are (window.PageBuild, window.GlueBuild and the program's custom section
        "build"; null where a file says none). loads() reads them, the last the current one."""
        self.call("Page.addScriptToEvaluateOnNewDocument", {"source": """
            if (location.protocol.startsWith("http")) {
              const Loads = JSON.parse(sessionStorage.getItem("WatchedLoads") || "[]");
              const Load = { address: location.href };
              Loads.push(Load);
              const Note = () => sessionStorage.setItem("WatchedLoads", JSON.stringify(Loads));
              Note();
              document.addEventListener("DOMContentLoaded", () => {
                Load.page = window.PageBuild || null;
                Load.glue = window.GlueBuild || null;
                Note();
              });
              const Compile = WebAssembly.compile;
              WebAssembly.compile = function (...Args) {
                return Compile.apply(this, Args).then((Made) => {
                  const Marks = WebAssembly.Module.customSections(Made, "build");
                  Load.program = Marks.length ? new TextDecoder().decode(Marks[0]) : null;
                  Note();
                  return Made;
                });
              };
            }"""})

    def loads(self):
        return self.evaluate("JSON.parse(sessionStorage.getItem('WatchedLoads') || '[]')")

    def watch_violations(self):
        """From the next page on, every Content-Security-Policy violation the page has, noted
        as its directive and what it blocked; violations() reads them."""
        self.call("Page.addScriptToEvaluateOnNewDocument", {"source": """
            window.WatchedViolations = [];
            document.addEventListener("securitypolicyviolation", (Event) => {
              WatchedViolations.push(Event.effectiveDirective + " " + Event.blockedURI);
            });"""})

    def violations(self):
        return self.evaluate("window.WatchedViolations")

    def offline(self, offline=True):
        """The page's network cut off, or back: its requests fail as with no network at all."""
        self.call("Network.enable")
        self.call("Network.emulateNetworkConditions", {"offline": offline, "latency": 0,
                                                       "downloadThroughput": -1,
                                                       "uploadThroughput": -1})

    def app_manifest(self):
        """The manifest as Chromium reads it: its address, raw text, errors and parsed form."""
        return self.call("Page.getAppManifest")

    def installability_errors(self):
        """What, for Chromium, keeps the page from being installed as an app: none when it can."""
        return self.call("Page.getInstallabilityErrors")["installabilityErrors"]

    def click(self, selector):
        box = self.evaluate("(() => { const e = document.querySelector(%s); "
                            "e.scrollIntoView({block: 'center'}); "
                            "const r = e.getBoundingClientRect(); return [r.x + r.width / 2, "
                            "r.y + r.height / 2]; })()" % json.dumps(selector))
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", {"type": kind, "x": box[0], "y": box[1],
                                                   "button": "left", "clickCount": 1})

    def pick_file(self, selector, path):
        self.pick_files(selector, [path])

    def pick_files(self, selector, paths):
        document = self.call("DOM.getDocument")
        node = self.call("DOM.querySelector", {"nodeId": document["root"]["nodeId"],
                                               "selector": selector})
        self.call("DOM.setFileInputFiles", {"nodeId": node["nodeId"], "files": paths})

    def drop_file(self, path, x=100, y=100):
        self._drop({"items": [], "files": [path], "dragOperationsMask": 1}, x, y)

    def drop_text(self, text, x=100, y=100):
        self._drop({"items": [{"mimeType": "text/plain", "data": text}], "dragOperationsMask": 1},
                   x, y)

    def _drop(self, data, x, y):
        for kind in ("dragEnter", "dragOver", "drop"):
            self.call("Input.dispatchDragEvent", {"type": kind, "x": x, "y": y, "data": data})

    def screenshot(self, path):
        import base64
        shot = self.call("Page.captureScreenshot", {"format": "png"})
        with open(path, "wb") as out:
            out.write(base64.b64decode(shot["data"]))

    def close(self):
        self.browser.call("Target.closeTarget", {"targetId": self.target})


def open_browser(kind="chromium"):
    """The browser a test runs in, by name: "chromium" (this module's, over DevTools) or
    "firefox" (firefox.py's, over WebDriver BiDi; it needs the websocket module). Both give
    the same Page, save what firefox.py says Firefox cannot do."""
    if kind == "chromium":
        return Browser()
    if kind == "firefox":
        import firefox
        return firefox.Browser()
    raise BrowserError("no such browser: %r (chromium or firefox)" % kind)
