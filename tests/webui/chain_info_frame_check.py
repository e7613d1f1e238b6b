#!/usr/bin/env python3
"""The chain info frame of Hubrion's "Rovio Audio (In)" tab as a person sees it, in a headless
chromium of its own (devtools.py): opens the server's page (its web face, served by the C++ test
that started this, whose loudspeaker chain plays the robot's microphone), chooses the tab as a
person does, and for each round waits until the frame in the page shows the counts the program
says its frame shows (a file the program writes per round), then takes a picture of the frame
into the artifacts folder. At the end the main form, with the tab in front, is checked for
controls that cover or leave one another (layout_check.py).

usage: chain_info_frame_check.py URL ARTIFACTS_DIR SIGNAL_PREFIX ROUNDS
Round k waits for the file SIGNAL_PREFIX-k (JSON: control name -> the text it shows), prints
"SEEN k" once the page shows them all, and "DONE" at the end; a layout fault is printed as
"FAULT <text>" and fails the run (exit 1), as does any other failure.
"""
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devtools  # noqa: E402
import layout_check  # noqa: E402

FORM = "frmMainHubrion"
FRAME = "[data-name=frameDXChainInfo_rovmic2spkr_]"
# A control's text as the page shows it: an edit's value, otherwise its text.
SHOWS = ("(n => (e => !e ? null : (e.tagName === 'INPUT' || e.tagName === 'TEXTAREA') ? e.value "
         ": e.textContent.trim())(document.querySelector(%r + ' [data-name=' + n + ']')))" % FRAME)


def wait_for_file(path, seconds):
    end = time.monotonic() + seconds
    while not os.path.exists(path):
        if time.monotonic() > end:
            raise AssertionError("the program did not write " + path)
        time.sleep(0.05)
    # The program writes it whole, then renames it into place.
    with open(path) as f:
        return json.load(f)


def main():
    url, artifacts, signal, rounds = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
    os.makedirs(artifacts, exist_ok=True)
    browser = devtools.Browser()
    try:
        page = browser.page()
        page.navigate(url)
        if not page.wait_until("!!document.querySelector('.window[data-name=%s]') && "
                               "document.getElementById('connection').textContent === ''" % FORM,
                               30):
            raise AssertionError("the main form is not on the page")
        page.click("[data-tab=tabRovioAudioIn]")
        if not page.wait_until("(e => !!e && e.offsetParent !== null)(document.querySelector(%r))"
                               % FRAME, 30):
            raise AssertionError("the chain info frame does not show on its tab")
        for k in range(1, rounds + 1):
            expected = wait_for_file("%s-%d" % (signal, k), 120)
            test = " && ".join("%s(%r) === %r" % (SHOWS, name, text)
                               for name, text in expected.items())
            if not page.wait_until(test, 30):
                shown = {name: page.evaluate("%s(%r)" % (SHOWS, name)) for name in expected}
                raise AssertionError("round %d: the page shows %r, the program %r" %
                                     (k, shown, expected))
            page.screenshot(os.path.join(artifacts, "hubrion-chain-info-frame-%d.png" % k), FRAME)
            print("SEEN %d" % k, flush=True)
        faults = layout_check.faults(page, FORM)
        for fault in faults:
            print("FAULT " + fault, flush=True)
        print("DONE", flush=True)
        return 1 if faults else 0
    finally:
        browser.close()


if __name__ == "__main__":
    sys.exit(main())
