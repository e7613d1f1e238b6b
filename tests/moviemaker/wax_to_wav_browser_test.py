#!/usr/bin/env python3
"""The Wax-to-WAV tool as a person uses it, in a real browser: build/reelwrightmaker started
without a job (its own settings root, desktop, HOME and TMPDIR), its page opened in a headless
chromium (tests/webui/devtools.py); the main form and the Wax-to-WAV form are checked for
controls that cover or leave one another (tests/webui/layout_check.py) and pictured into
<build>/test-artifacts/; "Wax To Wav" chosen from the menu, "Convert" pressed, the store's path
typed into the open-file dialog and OK pressed. The store (53-byte header, records of 1600, 1600
and 800 bytes of 16-bit mono sound at 8000 Hz, the third stamped 100 ms before the second) is
written here byte by byte from the store layout, sharing no code with the program. Then:
soxi reads the WAV file as 8000 Hz, 1 channel, 16 bits, 2000 samples; the report beside it has
the designed lines, a negative delta for the backward timestamp. Then the developer's test run
on three stores typed into the source edits, which the movie cannot be made of: its log in the
page says so with result 2, Test is offered again, the jobs log holds one block; the close
Button1 shows "FOURCC as string: xvid"; the close button ends the program with 0.

    wax_to_wav_browser_test.py [--build=<build folder>]   (default $HUB_TEST_BINARY_DIR, else
                                                           ../../build)
"""
import datetime
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "webui"))

import devtools  # noqa: E402
import layout_check  # noqa: E402

BUILD = None
ARTIFACTS = None
DUMMY = "SDGBPUCFZKWR=kscesgdfs"


def date_time(moment):
    """A date-time as the stores keep it: days since 1899-12-30, the time of day the fraction."""
    delta = moment - datetime.datetime(1899, 12, 30)
    return delta.days + (delta.seconds + delta.microseconds / 1e6) / 86400.0


def write_sound_store(path, records):
    """A closed sound store: header, then each (timestamp, bytes) record with its 21-byte header."""
    wave_format = struct.pack("<HHIIHHH", 1, 1, 8000, 16000, 2, 16, 0)
    header = (b"$!wav!$" + struct.pack("<i", len(records)) + struct.pack("<d", records[0][0]) +
              wave_format + struct.pack("<d", records[-1][0]) + struct.pack("<d", records[0][0]))
    assert len(header) == 53
    with open(path, "wb") as f:
        f.write(header)
        for number, (stamp, data) in enumerate(records):
            f.write(b"$!#!$" + struct.pack("<iid", len(data), number, stamp))
            f.write(data)


class Program:
    """build/reelwrightmaker as a process of its own; its output read on a thread."""

    def __init__(self, root):
        env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):  # no browser of the desktop's opens
            env.pop(name, None)
        env.update({"PLAT_APPDATA": os.path.join(root, "appdata"),
                    "PLAT_DESKTOP": os.path.join(root, "desktop"),
                    "PLAT_DESKTOP_BROKER": os.path.join(BUILD, "hub-desktop-broker"),
                    "HOME": os.path.join(root, "home"), "TMPDIR": os.path.join(root, "tmp"),
                    "TZ": "UTC"})
        for folder in ("appdata", "desktop", "home", "tmp"):
            os.makedirs(os.path.join(root, folder), exist_ok=True)
        os.chmod(os.path.join(root, "desktop"), 0o700)  # the desktop is its user's alone
        self.lines = []
        self.lock = threading.Lock()
        self.proc = subprocess.Popen([os.path.join(BUILD, "reelwrightmaker"), DUMMY, "--ui=web"],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT, env=env, start_new_session=True)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for raw in self.proc.stdout:
            with self.lock:
                self.lines.append(raw.decode("utf-8", "replace").rstrip("\n"))

    def output(self):
        with self.lock:
            return "\n".join(self.lines)

    def page_url(self, seconds=30):
        end = time.monotonic() + seconds * devtools.TIME_FACTOR
        while time.monotonic() < end:
            with self.lock:
                for line in self.lines:
                    m = re.match(r"Page: (http://127\.0\.0\.1:\d+/\?token=\w+)", line)
                    if m:
                        return m.group(1)
            if self.proc.poll() is not None:
                break
            time.sleep(0.05)
        return None

    def wait(self, seconds):
        try:
            return self.proc.wait(seconds * devtools.TIME_FACTOR)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
            if self.wait(10) is None:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
        self.reader.join(10)
        self.proc.stdout.close()


def wait_for_files(paths, seconds=20):
    end = time.monotonic() + seconds * devtools.TIME_FACTOR
    while time.monotonic() < end:
        if all(os.path.exists(p) for p in paths):
            return True
        time.sleep(0.05)
    return False


class WaxToWavInTheBrowser(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="hub-wax-to-wav-", dir=os.environ.get("TMPDIR"))
        self.program = None
        self.browser = None

    def tearDown(self):
        if self.browser:
            self.browser.close()
        if self.program:
            self.program.stop()
        shutil.rmtree(self.root, ignore_errors=True)

    def shot(self, page, name, selector):
        page.screenshot(os.path.join(ARTIFACTS, name), selector)

    def test_a_store_chosen_in_the_page_becomes_a_wav_file_and_its_report(self):
        t0 = datetime.datetime(2026, 12, 19, 14, 30, 0)
        store_dir = os.path.join(self.root, "recordings")
        os.makedirs(store_dir)
        store = os.path.join(store_dir, "robot mic -- session.wax")
        write_sound_store(store, [
            (date_time(t0), bytes(range(256)) * 6 + bytes(64)),
            (date_time(t0 + datetime.timedelta(milliseconds=200)), bytes(1600)),
            (date_time(t0 + datetime.timedelta(milliseconds=100)), bytes(800)),
        ])
        self.assertEqual(os.path.getsize(store), 53 + 3 * 21 + 4000)

        self.program = Program(self.root)
        url = self.program.page_url()
        self.assertIsNotNone(url, "no page address:\n" + self.program.output())
        self.browser = devtools.Browser()
        page = self.browser.page()
        page.navigate(url)
        self.assertTrue(page.wait_until(
            "document.querySelector('.window[data-name=frmMain_moviemaker_]') && "
            "document.getElementById('connection').textContent === ''", 30),
            "the main form is not on the page:\n" + self.program.output())
        main = ".window[data-name=frmMain_moviemaker_]"
        self.assertEqual(layout_check.faults(page, "frmMain_moviemaker_"), [])
        self.shot(page, "moviemaker-main.png", main)

        menu = main + " button[data-name=mnuWaxToWav1]"
        self.assertTrue(page.wait_until(
            "(e => !!e && !e.disabled)(document.querySelector(%r))" % menu, 10),
            "Wax To Wav is not offered")
        page.click(menu)
        wax = ".window[data-name=frmWaxToWav]"
        self.assertTrue(page.wait_until("!!document.querySelector(%r)" % wax, 10),
                        "the Wax-to-WAV form did not open")
        self.assertEqual(page.evaluate(
            "document.querySelector(%r).getAttribute('aria-label')" % wax),
            "Convert Wax file to Wav file")
        self.assertEqual(layout_check.faults(page, "frmWaxToWav"), [])
        self.shot(page, "moviemaker-wax-to-wav.png", wax)

        page.click(wax + " [data-name=cmdConvert]")
        self.assertTrue(page.wait_until("!!document.querySelector('.dialog input')", 10),
                        "no open-file dialog")
        self.assertEqual(page.evaluate("document.querySelector('.dialog input').value"), "*.wax")
        # The person types the store's path over the proposed "*.wax".
        page.evaluate("(f => { f.focus(); f.select(); })(document.querySelector('.dialog input'))")
        page.call("Input.insertText", {"text": store})
        self.shot(page, "moviemaker-wax-to-wav-open-file.png", ".dialog")
        page.click(".dialog button[data-result='1']")

        wav = os.path.join(store_dir, "robot mic -- session.wav")
        report = os.path.join(store_dir, "robot mic -- session.log")
        self.assertTrue(wait_for_files([wav, report]), self.program.output())
        self.assertTrue(page.wait_until("!document.querySelector('.dialog')", 10))
        soxi = {flag: subprocess.run(["soxi", flag, wav], capture_output=True, text=True)
                for flag in ("-r", "-c", "-b", "-s", "-e")}
        for flag, result in soxi.items():
            self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(soxi["-r"].stdout.strip(), "8000")
        self.assertEqual(soxi["-c"].stdout.strip(), "1")
        self.assertEqual(soxi["-b"].stdout.strip(), "16")
        self.assertEqual(soxi["-s"].stdout.strip(), "2000")
        self.assertEqual(soxi["-e"].stdout.strip(), "Signed Integer PCM")
        with open(wav, "rb") as f:
            data = f.read()
        self.assertEqual(len(data), 46 + 4000)
        self.assertEqual(data[46:46 + 256], bytes(range(256)))

        with open(report, "rb") as f:
            lines = f.read().decode("cp1252").split("\r\n")
        self.assertEqual(lines[0], "STATISTICS FOR WAX FILE: " + store)
        self.assertEqual(lines[2:10], [
            "Timestamp for record number(0) / frame(0) is: 14:30:00:000",
            "    >> Num samples in this record(800).  Millseconds: 100",
            "Timestamp for record number(1) / frame(1) is: 14:30:00:200",
            "    >> Num samples in this record(800).  Millseconds: 100",
            "    >> Delta timestamps in milliseconds: 200",
            "Timestamp for record number(2) / frame(2) is: 14:30:00:100",
            "    >> Num samples in this record(400).  Millseconds: 50",
            "    >> Delta timestamps in milliseconds: -100",
        ])
        self.assertIn("Total number of audio bytes in file: 4000", lines)
        self.assertIn("Total number of actual samples found in the file: 2000", lines)
        self.assertEqual(lines[-2:], [" ------------ END REPORT ---------------------", ""])

        # The person closes the tool and runs the test on three stores of the recordings folder
        # that are not there: the run's log says the movie failed, Test is offered again.
        page.click(wax + " button[aria-label=Close]")
        self.assertTrue(page.wait_until("!document.querySelector(%r)" % wax, 10))
        for edit, name in (("txtVideoInSource", "missing.jpx"), ("txtAudioInSource", "in.wax"),
                           ("txtAudioOutSource", "out.wax")):
            page.click(main + " [data-name=%s]" % edit)
            page.call("Input.insertText", {"text": name})
        page.click(main + " [data-name=cmdTest]")
        memo = "document.querySelector('%s [data-name=memoLog]').value" % main
        self.assertTrue(page.wait_until(
            "%s.includes('Result code (possibly system exit code): 2')" % memo, 20),
            page.evaluate(memo) + "\n" + self.program.output())
        text = page.evaluate(memo)
        self.assertIn("===================== BEGIN: Reelwright Maker Job", text)
        self.assertIn("EXCEPTION occurred while making movie(", text)
        self.assertTrue(page.wait_until(
            "!document.querySelector('%s [data-name=cmdTest]').disabled" % main, 10))
        self.assertEqual(layout_check.faults(page, "frmMain_moviemaker_"), [])
        self.shot(page, "moviemaker-main-after-test-run.png", main)
        jobs_log = os.path.join(self.root, "appdata", "VeltraneSystemsInc", "ReelwrightMaker",
                                "logs", "ReelwrightMakerJobs.log")
        with open(jobs_log, "rb") as f:
            self.assertEqual(f.read().count(b"BEGIN: Reelwright Maker Job"), 1)

        # Button1 shows the FOURCC round trip in the status bar.
        page.click(main + " [data-name=Button1]")
        self.assertTrue(page.wait_until(
            "document.querySelector('%s [data-name=StatusBar1]').textContent"
            ".includes('FOURCC as string: xvid')" % main, 10))

        # The person closes the program: it ends with 0.
        page.click(main + " button[aria-label=Close]")
        self.assertEqual(self.program.wait(20), 0, self.program.output())


if __name__ == "__main__":
    BUILD = os.environ.get("HUB_TEST_BINARY_DIR") or os.path.join(ROOT, "build")
    for arg in list(sys.argv[1:]):
        if arg.startswith("--build="):
            BUILD = os.path.abspath(arg[len("--build="):])
            sys.argv.remove(arg)
    ARTIFACTS = os.path.join(BUILD, "test-artifacts")
    unittest.main()
