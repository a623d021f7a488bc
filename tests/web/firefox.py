"""Headless Firefox driven over WebDriver BiDi, the WebSocket its remote agent offers
(--remote-debugging-port). The same pages, scripts, keys, clicks, touches, files and screenshots
as browser.py's Chromium; a file dropped from outside the page and a touch cancelled, which BiDi
has no command for, raise BrowserError, and the page's heap is not seen. Runs under Debian's
python3, which has the websocket module (python3-websocket)."""

import base64
import collections
import ctypes
import json
import math
import os
import queue
import re
import shutil
import signal
import subprocess
import tempfile
import threading
import time

import websocket

from browser import BrowserError, Waiting


def firefox_path():
    for name in (os.environ.get("FIREFOX"), "firefox-esr", "firefox"):
        if name and shutil.which(name):
            return shutil.which(name)
    raise BrowserError("no firefox found on PATH (or in FIREFOX)")


# The profile's preferences: no first-run or welcome pages, and no traffic of the browser's own
# (updates, telemetry, remote settings, safe browsing, captive-portal and connectivity checks,
# prefetching); every other address goes to a proxy that does not exist, so that nothing but
# the local server is ever reached.
PREFERENCES = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.page": 0,
    "browser.startup.homepage": "about:blank",
    "browser.startup.homepage_override.mstone": "ignore",
    "startup.homepage_welcome_url": "about:blank",
    "startup.homepage_welcome_url.additional": "",
    "browser.aboutwelcome.enabled": False,
    "browser.newtabpage.enabled": False,
    "browser.newtab.preload": False,
    "browser.sessionstore.resume_from_crash": False,
    "browser.tabs.warnOnClose": False,
    "browser.warnOnQuit": False,
    "toolkit.startup.max_resumed_crashes": -1,
    "app.update.disabledForTesting": True,
    "app.update.auto": False,
    "extensions.update.enabled": False,
    "extensions.getAddons.cache.enabled": False,
    "extensions.blocklist.enabled": False,
    "browser.search.update": False,
    "browser.region.update.enabled": False,
    "browser.region.network.url": "",
    "datareporting.policy.dataSubmissionEnabled": False,
    "datareporting.healthreport.uploadEnabled": False,
    "toolkit.telemetry.enabled": False,
    "toolkit.telemetry.unified": False,
    "toolkit.telemetry.archive.enabled": False,
    "toolkit.telemetry.server": "",
    "toolkit.coverage.endpoint.base": "",
    "app.normandy.enabled": False,
    "app.shield.optoutstudies.enabled": False,
    "messaging-system.rsexperimentloader.enabled": False,
    "services.settings.server": "data:,#remote-settings-off",
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "browser.safebrowsing.blockedURIs.enabled": False,
    "browser.safebrowsing.update.enabled": False,
    "network.captive-portal-service.enabled": False,
    "captivedetect.canonicalURL": "",
    "network.connectivity-service.enabled": False,
    "network.trr.mode": 5,
    "network.dns.disablePrefetch": True,
    "network.prefetch-next": False,
    "network.http.speculative-parallel-limit": 0,
    "media.gmp-manager.updateEnabled": False,
    "geo.provider.network.url": "",
    "network.proxy.type": 1,
    "network.proxy.http": "127.0.0.1",
    "network.proxy.http_port": 9,
    "network.proxy.share_proxy_settings": True,
    "network.proxy.no_proxies_on": "localhost, 127.0.0.1",
    "network.proxy.allow_hijacking_localhost": False,
}

# A key by its DOM name, as WebDriver's code points give it.
NAMED_KEYS = {
    "Cancel": "\ue001", "Help": "\ue002", "Backspace": "\ue003", "Tab": "\ue004",
    "Clear": "\ue005", "Enter": "\ue006", "Shift": "\ue008", "Control": "\ue009", "Alt": "\ue00a",
    "Pause": "\ue00b", "Escape": "\ue00c", "PageUp": "\ue00e", "PageDown": "\ue00f",
    "End": "\ue010", "Home": "\ue011", "ArrowLeft": "\ue012", "ArrowUp": "\ue013",
    "ArrowRight": "\ue014", "ArrowDown": "\ue015", "Insert": "\ue016", "Delete": "\ue017",
    "Meta": "\ue03d",
}
NAMED_KEYS.update({"F%d" % n: chr(0xE031 + n - 1) for n in range(1, 13)})

# A keypad key by its code and its key (with NumLock on and off), as WebDriver gives it: these
# code points alone make events with a "Numpad..." code and location 3.
KEYPAD_KEYS = {("Numpad%d" % n, str(n)): chr(0xE01A + n) for n in range(10)}
KEYPAD_KEYS.update({
    ("NumpadMultiply", "*"): "\ue024", ("NumpadAdd", "+"): "\ue025",
    ("NumpadComma", ","): "\ue026", ("NumpadSubtract", "-"): "\ue027",
    ("NumpadDecimal", "."): "\ue028", ("NumpadDivide", "/"): "\ue029",
    ("Numpad9", "PageUp"): "\ue054", ("Numpad3", "PageDown"): "\ue055",
    ("Numpad1", "End"): "\ue056", ("Numpad7", "Home"): "\ue057",
    ("Numpad4", "ArrowLeft"): "\ue058", ("Numpad8", "ArrowUp"): "\ue059",
    ("Numpad6", "ArrowRight"): "\ue05a", ("Numpad2", "ArrowDown"): "\ue05b",
    ("Numpad0", "Insert"): "\ue05c", ("NumpadDecimal", "Delete"): "\ue05d",
    ("NumpadEnter", "Enter"): "\ue007",
})

# The code Firefox gives a printable key: its place on a US keyboard, shifted or not.
PRINTABLE_CODES = {" ": "Space"}
for letter in "abcdefghijklmnopqrstuvwxyz":
    PRINTABLE_CODES[letter] = PRINTABLE_CODES[letter.upper()] = "Key" + letter.upper()
for plain, shifted, place in zip("1234567890", "!@#$%^&*()", "1234567890"):
    PRINTABLE_CODES[plain] = PRINTABLE_CODES[shifted] = "Digit" + place
for plain, shifted, place in (("`", "~", "Backquote"), ("-", "_", "Minus"), ("=", "+", "Equal"),
                              ("[", "{", "BracketLeft"), ("]", "}", "BracketRight"),
                              ("\\", "|", "Backslash"), (";", ":", "Semicolon"),
                              ("'", '"', "Quote"), (",", "<", "Comma"), (".", ">", "Period"),
                              ("/", "?", "Slash")):
    PRINTABLE_CODES[plain] = PRINTABLE_CODES[shifted] = place

# DevTools' modifier bits, and the keys that hold them.
MODIFIER_KEYS = ((1, "\ue00a"), (2, "\ue009"), (4, "\ue03d"), (8, "\ue008"))


def webdriver_key(key, code, keypad):
    """The WebDriver key value of a key given as DevTools names it (key, code, keypad)."""
    if keypad or code.startswith("Numpad"):
        if (code, key) in KEYPAD_KEYS:
            return KEYPAD_KEYS[(code, key)]
        raise BrowserError("no WebDriver key for keypad key %r at %r" % (key, code))
    if key in NAMED_KEYS:
        return NAMED_KEYS[key]
    if len(key) == 1:
        # The code comes with the key: a test asking for another would pass on a false event.
        if code and PRINTABLE_CODES.get(key, code) != code:
            raise BrowserError("Firefox gives %r the code %r, never %r"
                               % (key, PRINTABLE_CODES[key], code))
        return key
    raise BrowserError("no WebDriver key for %r" % key)


def json_value(remote):
    """A BiDi remote value as JSON.stringify would give it back: NaN and infinities as None,
    objects that are not plain data as {}."""
    kind = remote.get("type")
    value = remote.get("value")
    if kind in ("undefined", "null"):
        return None
    if kind in ("string", "boolean", "date"):
        return value
    if kind == "number":
        if value == "-0":
            return 0
        return None if isinstance(value, str) else value
    if kind == "bigint":
        return int(value)
    if kind in ("array", "set") and value is not None:
        return [json_value(item) for item in value]
    if kind in ("object", "map") and value is not None:
        return {(k if isinstance(k, str) else str(json_value(k))): json_value(v)
                for k, v in value}
    return {}


def end_with_parent():
    """In the child before it runs the browser: the browser is killed if the test dies
    without closing it (prctl PR_SET_PDEATHSIG)."""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)


def running(pid):
    """Whether the process is there and not a zombie."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


class Browser:
    """A headless Firefox of its own, on a fresh profile in a temporary folder:
        with Browser() as b:
            page = b.new_page(width, height, scale)
    Closing it quits the browser, ends each of its processes and removes the folder; the
    browser is killed as well when the thread that started it ends without closing it."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="wirepose-firefox-")
        profile = os.path.join(self.folder, "profile")
        home = os.path.join(self.folder, "home")
        scratch = os.path.join(self.folder, "tmp")
        for path in (profile, home, scratch):
            os.mkdir(path)
        with open(os.path.join(profile, "user.js"), "w") as prefs:
            for name, value in PREFERENCES.items():
                prefs.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
        # The browser keeps its caches, crash folders and temporary files in the folder that
        # close() removes, never in the user's home.
        environment = dict(os.environ, HOME=home, TMPDIR=scratch, MOZ_HEADLESS="1",
                           MOZ_CRASHREPORTER_DISABLE="1", XDG_CONFIG_HOME=home + "/.config",
                           XDG_CACHE_HOME=home + "/.cache", XDG_DATA_HOME=home + "/.local/share")
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"):
            environment.pop(name, None)
        args = [firefox_path(), "--headless", "--no-remote", "--profile", profile,
                "--remote-debugging-port", "0", "about:blank"]
        # Its own process group: close() ends every process it started, and only those.
        self.process = subprocess.Popen(args, env=environment, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        start_new_session=True, preexec_fn=end_with_parent)
        self.output = collections.deque(maxlen=40)
        self.output_done = threading.Event()
        address = queue.Queue()
        threading.Thread(target=self._read_output, args=(address,), daemon=True).start()
        self.socket = None
        self.answers = queue.Queue()
        self.events = []
        self.next_id = 0
        try:
            try:
                url = address.get(timeout=60)
            except queue.Empty:
                url = None
            if url is None:
                raise BrowserError("firefox gave no WebDriver BiDi address: " +
                                   " | ".join(self.output))
            # No Origin header: the agent refuses connections from any origin it was not given.
            self.socket = websocket.create_connection(url + "/session", timeout=30,
                                                      suppress_origin=True)
            self.socket.settimeout(None)
            threading.Thread(target=self._read_messages, daemon=True).start()
            self.call("session.new", {"capabilities": {}})
            self.call("session.subscribe", {"events": ["log.entryAdded"]})
        except BaseException:
            self._stop()
            raise

    def _read_output(self, address):
        pattern = re.compile(r"WebDriver BiDi listening on (ws://\S+)")
        told = False
        for raw in self.process.stdout:
            line = raw.decode("utf-8", "replace").rstrip()
            self.output.append(line)
            found = pattern.search(line)
            if found and not told:
                address.put(found.group(1))
                told = True
        if not told:
            address.put(None)
        self.output_done.set()

    def _read_messages(self):
        while True:
            try:
                message = self.socket.recv()
            except Exception:  # closed, by either side
                self.answers.put(None)
                return
            if not message:
                self.answers.put(None)
                return
            message = json.loads(message)
            if message.get("type") == "event":
                self.events.append(message)
            else:
                self.answers.put(message)

    def call(self, method, params=None, timeout=30):
        self.next_id += 1
        sent = self.next_id
        try:
            self.socket.send(json.dumps({"id": sent, "method": method, "params": params or {}}))
        except Exception as problem:
            raise BrowserError(method + ": the connection is closed (%s)" % problem)
        deadline = time.monotonic() + timeout
        while True:
            try:
                answer = self.answers.get(timeout=max(0, deadline - time.monotonic()))
            except queue.Empty:
                raise BrowserError(method + ": the browser did not answer in time")
            if answer is None:
                self.answers.put(None)  # every later call learns it too
                raise BrowserError(method + ": the browser closed its connection")
            if answer.get("id") == sent:
                if answer.get("type") == "error":
                    raise BrowserError("%s: %s: %s" % (method, answer.get("error"),
                                                       answer.get("message", "")))
                return answer.get("result", {})
            # else the late answer of a call that timed out

    def new_page(self, width=1400, height=900, scale=1):
        context = self.call("browsingContext.create", {"type": "window"})["context"]
        return Page(self, context, width, height, scale)

    def _exited(self, timeout):
        """Whether the first process has ended, left unreaped so that its group's id stays
        its own until _stop() has ended the group."""
        deadline = time.monotonic() + timeout
        while True:
            if os.waitid(os.P_PID, self.process.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT):
                return True
            if time.monotonic() >= deadline:
                return False
            time.sleep(0.05)

    def _crash_helpers(self):
        """The crash helpers of the first process: they leave its group, naming its pid."""
        found = []
        for name in os.listdir("/proc"):
            try:
                with open("/proc/%s/cmdline" % name, "rb") as cmdline:
                    args = cmdline.read().split(b"\0")
            except (OSError, ValueError):
                continue
            if (len(args) > 1 and os.path.basename(args[0]) == b"crashhelper"
                    and args[1] == str(self.process.pid).encode()):
                found.append(int(name))
        return found

    def _stop(self):
        if not self._exited(0):
            os.killpg(self.process.pid, signal.SIGKILL)
        os.waitid(os.P_PID, self.process.pid, os.WEXITED | os.WNOWAIT)
        helpers = self._crash_helpers()  # while the pid they name is still the first's
        try:
            os.killpg(self.process.pid, signal.SIGKILL)  # whatever of the group outlived it
        except ProcessLookupError:
            pass
        self.process.wait()
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline:  # until the last of the group has been reaped
            try:
                os.killpg(self.process.pid, 0)
            except ProcessLookupError:
                break
            time.sleep(0.05)
        for helper in helpers:  # each ends by itself once the browser has gone
            while running(helper) and time.monotonic() < deadline:
                time.sleep(0.05)
            if running(helper):
                os.kill(helper, signal.SIGKILL)
        self.output_done.wait(10)  # the output ends when the last process holding it ends
        if self.socket is not None:
            self.socket.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def close(self):
        try:
            self.call("browser.close", timeout=10)
        except BrowserError:
            pass
        self._exited(10)
        self._stop()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


class Page(Waiting):
    def __init__(self, browser, context, width, height, scale):
        self.browser = browser
        self.context = context
        self.fingers = set()  # the touch points down, by their place in touch()'s list
        self.resize(width, height, scale)

    def resize(self, width, height, scale=1):
        """The window's size in CSS pixels, and its device pixels per CSS pixel."""
        self.call("browsingContext.setViewport", {"context": self.context,
                                                  "viewport": {"width": width, "height": height},
                                                  "devicePixelRatio": scale})

    def call(self, method, params, timeout=30):
        return self.browser.call(method, params, timeout)

    def errors(self):
        """The uncaught script errors and console errors the page has had."""
        self.evaluate("0")  # after the page's answer, the entries it logged before it
        found = []
        for event in list(self.browser.events):
            entry = event.get("params", {})
            if (event.get("method") == "log.entryAdded"
                    and entry.get("source", {}).get("context") == self.context
                    and entry.get("level") == "error"):
                found.append(entry.get("text") or entry.get("type", "error"))
        return found

    def go(self, url):
        self.call("browsingContext.navigate", {"context": self.context, "url": url,
                                               "wait": "complete"})
        self.wait_for("document.readyState === 'complete'")

    def _evaluate(self, expression, timeout):
        result = self.call("script.evaluate", {"expression": expression,
                                               "target": {"context": self.context},
                                               "awaitPromise": True, "resultOwnership": "none"},
                           timeout)
        if result.get("type") == "exception":
            details = result.get("exceptionDetails", {})
            raise BrowserError("script failed: %s: %s" % (details.get("text"), json.dumps(details)))
        return result["result"]

    def evaluate(self, expression, timeout=30):
        return json_value(self._evaluate(expression, timeout))

    def key(self, key, code, text=None, keypad=False, modifiers=0):
        """A key pressed and released, as a keyboard gives it, the modifiers held around it.
        The key's text comes from the key itself (WebDriver has no separate text)."""
        value = webdriver_key(key, code, keypad)
        held = [k for bit, k in MODIFIER_KEYS if modifiers & bit]
        actions = ([{"type": "keyDown", "value": k} for k in held] +
                   [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}] +
                   [{"type": "keyUp", "value": k} for k in reversed(held)])
        self.call("input.performActions", {"context": self.context, "actions": [
            {"type": "key", "id": "keyboard", "actions": actions}]})

    def touch(self, kind, points):
        """Fingers at (x, y) in CSS pixels: kind touchStart (the points are down, new ones put
        down), touchMove (they move) or touchEnd (every finger not among them lifts). Each
        finger is a touch pointer of its own, all of them in one tick."""
        if kind not in ("touchStart", "touchMove", "touchEnd"):
            raise BrowserError("WebDriver BiDi has no %s" % kind)
        sources = []
        for finger in sorted(self.fingers | set(range(len(points)))):
            actions = []
            if finger < len(points):
                x, y = points[finger]
                actions.append({"type": "pointerMove", "x": x, "y": y, "origin": "viewport"})
                if kind == "touchStart" and finger not in self.fingers:
                    actions.append({"type": "pointerDown", "button": 0})
                    self.fingers.add(finger)
            elif kind == "touchEnd":
                actions.append({"type": "pointerUp", "button": 0})
                self.fingers.discard(finger)
            if actions:
                sources.append({"type": "pointer", "id": "finger%d" % finger,
                                "parameters": {"pointerType": "touch"}, "actions": actions})
        self.call("input.performActions", {"context": self.context, "actions": sources})

    def click(self, selector):
        box = self.evaluate("(() => { const e = document.querySelector(%s); "
                            "e.scrollIntoView({block: 'center'}); "
                            "const r = e.getBoundingClientRect(); return [r.x + r.width / 2, "
                            "r.y + r.height / 2]; })()" % json.dumps(selector))
        self.call("input.performActions", {"context": self.context, "actions": [
            {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
             "actions": [{"type": "pointerMove", "x": math.floor(box[0]),
                          "y": math.floor(box[1]), "origin": "viewport"},
                         {"type": "pointerDown", "button": 0},
                         {"type": "pointerUp", "button": 0}]}]})

    def pick_file(self, selector, path):
        self.pick_files(selector, [path])

    def pick_files(self, selector, paths):
        node = self._evaluate("document.querySelector(%s)" % json.dumps(selector), 30)
        if "sharedId" not in node:
            raise BrowserError("no element matches " + selector)
        self.call("input.setFiles", {"context": self.context,
                                     "element": {"sharedId": node["sharedId"]},
                                     "files": [os.path.abspath(p) for p in paths]})

    def drop_file(self, path, x=100, y=100):
        raise BrowserError("WebDriver BiDi cannot drag a file from outside the page onto it")

    def screenshot(self, path):
        shot = self.call("browsingContext.captureScreenshot", {"context": self.context})
        with open(path, "wb") as out:
            out.write(base64.b64decode(shot["data"]))

    def close(self):
        self.call("browsingContext.close", {"context": self.context})
