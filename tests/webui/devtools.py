"""A headless chromium of a test's own, driven through its DevTools protocol over the protocol's
WebSocket (Python's standard library only: the handshake, masked frames and the reader are
here). The browser runs on a temporary profile folder of its own, with --no-sandbox only when
the test runs as root; close() ends it and everything it started (its process group) and
removes the folder. Each tab is a Page. Every wait is bounded and waits on a condition, never
on a fixed time.
"""
import base64
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import threading
import time
import urllib.parse

# How much longer than their own limit the page's waits may take: the programs behind the pages
# run several times slower in a sanitizer build (its CMake sets the factor for the browser test).
TIME_FACTOR = float(os.environ.get("HUB_TEST_TIME_FACTOR") or 1)


class DevToolsError(Exception):
    pass


def find_chromium():
    for name in ("chromium", "chromium-browser"):
        for folder in os.environ.get("PATH", "").split(os.pathsep):
            path = os.path.join(folder, name)
            if folder and os.access(path, os.X_OK):
                return path
    return None


class WebSocketClient:
    """A WebSocket client of the protocol's own kind: text messages out (masked), whole
    messages in (fragments joined, pings answered) on a reader thread of its own."""

    def __init__(self, url, on_message, seconds=10):
        parts = urllib.parse.urlsplit(url)
        self.sock = socket.create_connection((parts.hostname, parts.port), timeout=seconds)
        key = base64.b64encode(os.urandom(16)).decode()
        target = parts.path + ("?" + parts.query if parts.query else "")
        self.sock.sendall(("GET %s HTTP/1.1\r\nHost: %s:%d\r\nUpgrade: websocket\r\n"
                           "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n" %
                           (target, parts.hostname, parts.port, key)).encode())
        head = b""
        while b"\r\n\r\n" not in head:
            more = self.sock.recv(4096)
            if not more:
                raise DevToolsError("the browser closed the DevTools connection at its opening")
            head += more
        head, self.buffer = head.split(b"\r\n\r\n", 1)
        if not head.startswith(b"HTTP/1.1 101"):
            raise DevToolsError("the browser refused the DevTools connection: %r" % head[:80])
        self.sock.settimeout(None)
        self.on_message = on_message
        self.send_lock = threading.Lock()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _exact(self, n):
        while len(self.buffer) < n:
            more = self.sock.recv(65536)
            if not more:
                raise EOFError()
            self.buffer += more
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def _read(self):
        message, opcode = b"", 0
        try:
            while True:
                b0, b1 = self._exact(2)
                length = b1 & 0x7F
                if length == 126:
                    length = struct.unpack(">H", self._exact(2))[0]
                elif length == 127:
                    length = struct.unpack(">Q", self._exact(8))[0]
                mask = self._exact(4) if b1 & 0x80 else None
                data = self._exact(length)
                if mask:
                    data = bytes(c ^ mask[i % 4] for i, c in enumerate(data))
                op = b0 & 0x0F
                if op == 8:
                    break
                if op == 9:
                    self._send(10, data)
                    continue
                if op == 10:
                    continue
                if op != 0:
                    opcode, message = op, b""
                message += data
                if b0 & 0x80:
                    if opcode == 1:
                        self.on_message(message.decode("utf-8"))
                    message = b""
        except (EOFError, OSError):
            pass
        self.on_message(None)

    def _send(self, opcode, payload):
        mask = os.urandom(4)
        n = len(payload)
        head = bytes([0x80 | opcode])
        if n < 126:
            head += bytes([0x80 | n])
        elif n < 65536:
            head += bytes([0x80 | 126]) + struct.pack(">H", n)
        else:
            head += bytes([0x80 | 127]) + struct.pack(">Q", n)
        masked = bytes(c ^ mask[i % 4] for i, c in enumerate(payload))
        with self.send_lock:
            self.sock.sendall(head + mask + masked)

    def send_text(self, text):
        self._send(1, text.encode("utf-8"))

    def close(self):
        try:
            self._send(8, struct.pack(">H", 1000))
        except OSError:
            pass
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()
        self.reader.join(5)


class Page:
    """One tab of the browser: calls of its protocol, its events, the page's DOM and input."""

    def __init__(self, url, width, height):
        self.cond = threading.Condition()
        self.replies = {}
        self.events = []
        self.closed = False
        self.next_id = 1
        self.ws = WebSocketClient(url, self._received)
        self.call("Page.enable")
        self.call("Runtime.enable")
        self.call("Emulation.setDeviceMetricsOverride",
                  {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})

    def _received(self, text):
        with self.cond:
            if text is None:
                self.closed = True
            else:
                m = json.loads(text)
                if "id" in m:
                    self.replies[m["id"]] = m
                else:
                    self.events.append(m)
            self.cond.notify_all()

    def call(self, method, params=None, seconds=30):
        """One protocol call; its result (DevToolsError on an error or no answer in time)."""
        with self.cond:
            n = self.next_id
            self.next_id += 1
        self.ws.send_text(json.dumps({"id": n, "method": method, "params": params or {}}))
        end = time.monotonic() + seconds
        with self.cond:
            while n not in self.replies:
                left = end - time.monotonic()
                if left <= 0 or self.closed:
                    raise DevToolsError("%s: no answer from the browser" % method)
                self.cond.wait(left)
            reply = self.replies.pop(n)
        if "error" in reply:
            raise DevToolsError("%s: %s" % (method, reply["error"]))
        return reply.get("result", {})

    def wait_event(self, method, seconds=30, since=0):
        """The first event of this method from index since on, or None when time ran out."""
        end = time.monotonic() + seconds
        with self.cond:
            while True:
                for e in self.events[since:]:
                    if e.get("method") == method:
                        return e
                left = end - time.monotonic()
                if left <= 0 or self.closed:
                    return None
                self.cond.wait(left)

    def evaluate(self, expression):
        """The value of a JavaScript expression in the page (DevToolsError when it throws)."""
        r = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                           "awaitPromise": True})
        if "exceptionDetails" in r:
            raise DevToolsError("%s: %s" % (expression, r["exceptionDetails"].get(
                "exception", {}).get("description", r["exceptionDetails"].get("text"))))
        return r["result"].get("value")

    def wait_until(self, expression, seconds=30):
        """Waits until the expression is true in the page; its last value (falsy on time-out).
        The page checks it at each of its animation frames and at each change of the
        document, within a bound of its own. The limit is stretched by TIME_FACTOR."""
        seconds *= TIME_FACTOR
        script = """new Promise(resolve => {
          const test = () => { try { return (%s); } catch (e) { return null; } };
          const end = performance.now() + %d;
          const observer = new MutationObserver(check);
          function check() {
            const v = test();
            if (v || performance.now() > end) { observer.disconnect(); clearInterval(timer);
              resolve(v); }
          }
          observer.observe(document, { subtree: true, childList: true, attributes: true,
                                       characterData: true });
          const timer = setInterval(check, 50);
          check();
        })""" % (expression, int(seconds * 1000))
        r = self.call("Runtime.evaluate", {"expression": script, "returnByValue": True,
                                           "awaitPromise": True}, seconds + 10)
        if "exceptionDetails" in r:
            raise DevToolsError(r["exceptionDetails"].get("text"))
        return r["result"].get("value")

    def navigate(self, url, seconds=30):
        since = len(self.events)
        self.call("Page.navigate", {"url": url})
        if not self.wait_event("Page.loadEventFired", seconds, since):
            raise DevToolsError("the page did not load: " + url)

    def rect(self, selector):
        """The element's box in the page's CSS pixels: {x, y, width, height}, or None."""
        return self.evaluate("""(() => { const e = document.querySelector(%s);
          if (!e) return null; const r = e.getBoundingClientRect();
          return { x: r.left + scrollX, y: r.top + scrollY, width: r.width,
                   height: r.height }; })()""" % json.dumps(selector))

    def screenshot(self, path, selector=None):
        """A PNG of the whole page, or of one element's box, written to path."""
        params = {"format": "png", "captureBeyondViewport": True}
        if selector:
            r = self.rect(selector)
            if not r:
                raise DevToolsError("nothing to take a picture of: " + selector)
            params["clip"] = dict(r, scale=1)
        data = base64.b64decode(self.call("Page.captureScreenshot", params)["data"])
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def mouse(self, kind, x, y, buttons):
        params = {"type": kind, "x": x, "y": y, "button": "left" if kind != "mouseMoved" or
                  buttons else "none", "buttons": buttons, "clickCount": 1}
        self.call("Input.dispatchMouseEvent", params)

    def press(self, selector):
        """Moves the mouse to the element's centre and presses the left button there (real
        mouse events: the page's own pointer handlers run); the point pressed."""
        r = self.evaluate("""(() => { const e = document.querySelector(%s);
          if (!e) return null; e.scrollIntoView({block: "center"});
          const r = e.getBoundingClientRect();
          const x = r.left + r.width / 2, y = r.top + r.height / 2;
          const top = document.elementFromPoint(x, y);
          return [x, y, top && (e.contains(top) || top.contains(e)) ? "" :
                  (top ? top.tagName + " " + (top.dataset.name || top.className) : "nothing")];
        })()""" % json.dumps(selector))
        if not r:
            raise DevToolsError("nothing to press: " + selector)
        x, y, covered = r
        if covered:
            raise DevToolsError("%s is covered at its centre by %s" % (selector, covered))
        self.mouse("mouseMoved", x, y, 0)
        self.mouse("mousePressed", x, y, 1)
        return x, y

    def release(self, point):
        self.mouse("mouseReleased", point[0], point[1], 0)

    def click(self, selector):
        self.release(self.press(selector))

    def close(self):
        if self.ws:
            self.ws.close()
            self.ws = None


class Browser:
    """Headless chromium of the test's own; page() is its first tab, new_page() opens more."""

    def __init__(self, width=1600, height=1200, seconds=30):
        path = find_chromium()
        if not path:
            raise DevToolsError("chromium is not installed (scripts/setup installs it)")
        self.size = (width, height)
        self.profile = tempfile.mkdtemp(prefix="hub-browser-test-")
        argv = [path, "--headless", "--remote-debugging-port=0",
                "--user-data-dir=" + self.profile, "--no-first-run",
                "--no-default-browser-check", "--disable-extensions", "--disable-sync",
                "--disable-background-networking", "--disable-component-update",
                "--disable-default-apps", "--no-proxy-server", "--mute-audio",
                "--disable-dev-shm-usage", "--disable-gpu", "--hide-scrollbars",
                "--window-size=%d,%d" % (width, height), "about:blank"]
        if os.geteuid() == 0:
            argv.insert(1, "--no-sandbox")  # the sandbox refuses to run as root
        self.log = open(os.path.join(self.profile, "browser.log"), "wb")
        env = dict(os.environ)
        for name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy",
                     "ALL_PROXY"):
            env.pop(name, None)
        # A process group of its own: close() ends the browser's helpers with it.
        self.proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=self.log,
                                     stderr=subprocess.STDOUT, env=env, start_new_session=True)
        self.pages = []
        try:
            self.port = self._devtools_port(seconds)
            self.pages.append(Page(self._first_page(seconds), width, height))
        except Exception:
            self.close()
            raise

    def page(self):
        return self.pages[0]

    def new_page(self):
        """Another tab, blank."""
        target = json.loads(self._http("PUT", "/json/new?about:blank"))
        self.pages.append(Page(self._local(target["webSocketDebuggerUrl"]), *self.size))
        return self.pages[-1]

    def _devtools_port(self, seconds):
        # The browser writes the port it chose into the profile's DevToolsActivePort.
        marker = os.path.join(self.profile, "DevToolsActivePort")
        end = time.monotonic() + seconds
        while True:
            try:
                with open(marker) as f:
                    first = f.readline().strip()
                if first.isdigit():
                    return int(first)
            except OSError:
                pass
            if self.proc.poll() is not None:
                raise DevToolsError("chromium ended (%s) before it listened:\n%s" %
                                    (self.proc.returncode, self.browser_log()))
            if time.monotonic() > end:
                raise DevToolsError("chromium did not open its DevTools port:\n" +
                                    self.browser_log())
            time.sleep(0.05)

    def _http(self, method, path, seconds=30):
        """The body of the DevTools HTTP answer to method path."""
        with socket.create_connection(("127.0.0.1", self.port), timeout=seconds) as s:
            s.sendall(("%s %s HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" % (method, path)).encode())
            data = b""
            # The answer's body is as long as its Content-Length says.
            while True:
                head, sep, body = data.partition(b"\r\n\r\n")
                if sep:
                    length = [int(l.split(b":", 1)[1]) for l in head.split(b"\r\n")
                              if l.lower().startswith(b"content-length:")]
                    if length and len(body) >= length[0]:
                        return body[:length[0]].decode("utf-8", "replace")
                more = s.recv(65536)
                if not more:
                    return body.decode("utf-8", "replace")
                data += more

    def _local(self, url):
        # The address as the browser listens on it (its own may name "localhost").
        return "ws://127.0.0.1:%d%s" % (self.port, urllib.parse.urlsplit(url).path)

    def _first_page(self, seconds):
        end = time.monotonic() + seconds
        while True:
            try:
                pages = [t for t in json.loads(self._http("GET", "/json/list"))
                         if t.get("type") == "page"]
            except ValueError:
                pages = []
            if pages:
                return self._local(pages[0]["webSocketDebuggerUrl"])
            if time.monotonic() > end:
                raise DevToolsError("chromium has no page to drive")
            time.sleep(0.05)

    def browser_log(self):
        try:
            with open(os.path.join(self.profile, "browser.log"), "rb") as f:
                return f.read().decode("utf-8", "replace")[-4000:]
        except OSError:
            return ""

    def close(self):
        if self.pages:
            try:
                self.pages[0].call("Browser.close", seconds=5)
            except DevToolsError:
                pass
            for p in self.pages:
                p.close()
            self.pages = []
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            pass
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)  # its helpers, and itself if it stayed
        except ProcessLookupError:
            pass
        self.proc.wait()
        self.log.close()
        # The browser's singleton socket lives in a folder of its own under the temporary
        # folder, linked from the profile; an ended browser leaves it there.
        try:
            folder = os.path.dirname(os.readlink(os.path.join(self.profile, "SingletonSocket")))
            if os.path.basename(folder).startswith("org.chromium.Chromium."):
                shutil.rmtree(folder, ignore_errors=True)
        except OSError:
            pass
        shutil.rmtree(self.profile, ignore_errors=True)
