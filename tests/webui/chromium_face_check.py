#!/usr/bin/env python3
"""The embedded browser as a person sees it in the web face: opens the face's page in a headless
chromium of its own (devtools.py), waits until the browser control's picture is drawn, takes a
picture of the page, clicks into the control at a point of its picture, types a text there with
real key events and takes a second picture once the control's picture has changed. The program
behind the face (the C++ test that started this) checks what reached the embedded page.

usage: chromium_face_check.py URL ARTIFACTS_DIR X Y TEXT SIGNAL
Prints "TYPED" once the keys went out, then waits for the file SIGNAL (the program behind the
face makes it once the page holds the text and its picture reached this page) before the second
picture; prints "DONE" at the end; any failure raises (exit 1).
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devtools  # noqa: E402

SELECTOR = "[data-name=Chromium1]"


def main():
    url, artifacts, x, y, text, signal = sys.argv[1], sys.argv[2], int(sys.argv[3]), \
        int(sys.argv[4]), sys.argv[5], sys.argv[6]
    browser = devtools.Browser(width=1100, height=900)
    try:
        page = browser.page()
        page.navigate(url)
        drawn = "(() => { const e = document.querySelector(%r); return !!e && e.tagName === " \
                "'IMG' && e.naturalWidth > 0 && e.complete; })()" % SELECTOR
        if not page.wait_until(drawn, 30):
            raise devtools.DevToolsError("the browser control's picture was not drawn")
        page.screenshot(os.path.join(artifacts, "chromium-in-face.png"))
        before = page.evaluate("document.querySelector(%r).src" % SELECTOR)
        r = page.rect(SELECTOR)
        px, py = r["x"] + x, r["y"] + y
        page.mouse("mouseMoved", px, py, 0)
        page.mouse("mousePressed", px, py, 1)
        page.mouse("mouseReleased", px, py, 0)
        for c in text:
            code = ord(c.upper()) if c.isalnum() else 0
            params = {"type": "keyDown", "key": c, "text": c, "unmodifiedText": c}
            if code:
                params["windowsVirtualKeyCode"] = code
            page.call("Input.dispatchKeyEvent", params)
            page.call("Input.dispatchKeyEvent", {"type": "keyUp", "key": c})
        print("TYPED", flush=True)
        end = time.monotonic() + 60 * devtools.TIME_FACTOR
        while not os.path.exists(signal):
            if time.monotonic() > end:
                raise devtools.DevToolsError("the program did not confirm the typed text")
            time.sleep(0.05)
        page.screenshot(os.path.join(artifacts, "chromium-in-face-typed.png"))
        print("DONE", flush=True)
    finally:
        browser.close()


if __name__ == "__main__":
    main()
