#!/usr/bin/env python3
"""The forms as a person sees them, in a real browser: scripts/run (with --client: Hubrion,
Remlink and the stand-ins) on a settings root of the test's own, a headless chromium driven
through its DevTools protocol (tests/webui/devtools.py) opens Hubrion's page and Remlink's,
takes pictures of the main forms and the driving screen (kept in <build>/test-artifacts/),
clicks Connect! (the call is placed) and holds Move Forward with real mouse events: the robot
stand-in records the drive command while the button is held and the end of it once it is let
go.

    browser_test.py [--build=<build folder>]   (default $HUB_TEST_BINARY_DIR, else ../../build)
"""
import importlib.machinery
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "scripts"))

import devtools  # noqa: E402
import run_test  # noqa: E402  (scripts/run as a process: RunProcess)


def load_run_script():
    """scripts/run as a module: its control-channel helpers."""
    loader = importlib.machinery.SourceFileLoader("scripts_run", run_test.RUN)
    found = importlib.util.spec_from_loader("scripts_run", loader)
    module = importlib.util.module_from_spec(found)
    loader.exec_module(module)
    return module


RUN = load_run_script()
ARTIFACTS = None  # <build>/test-artifacts, set in main

# Drive requests of the robot's protocol as the robot stand-in journals them.
MOVE_FORWARD = "action=18&drive=1"


def run_takes_client():
    h = subprocess.run([sys.executable, run_test.RUN, "--help"], capture_output=True, text=True)
    return "--client" in h.stdout


class Journal:
    """The robot stand-in's journal, read through its control channel."""

    def __init__(self, port):
        self.port = port

    def lines(self):
        return RUN.control_lines(self.port, "JOURNAL since=1")

    def wait_for(self, test, seconds=30, after=0):
        """The index of the first journal line from index after on that passes test, or None
        when none came within the time (the journal is asked again as it grows)."""
        end = time.monotonic() + seconds
        while True:
            lines = self.lines()
            for i in range(after, len(lines)):
                if test(lines[i]):
                    return i, lines
            if time.monotonic() > end:
                return None, lines
            time.sleep(0.05)


class BrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not devtools.find_chromium():
            raise unittest.SkipTest("chromium is not installed (scripts/setup installs it)")

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="hubrion-browser-test-")
        self.run = None
        self.browser = None
        os.makedirs(ARTIFACTS, exist_ok=True)

    def tearDown(self):
        if self.browser:
            self.browser.close()
        if self.run and self.run.proc.poll() is None:
            code = self.run.interrupt()
            if code is None:
                self.run.kill_group()
        shutil.rmtree(self.root, ignore_errors=True)

    def start_run(self, *extra):
        # The programs open no browser of the desktop's: the test's is the only one.
        saved = {k: os.environ.pop(k) for k in ("DISPLAY", "WAYLAND_DISPLAY") if k in os.environ}
        try:
            self.run = run_test.RunProcess(self.root, *extra)
        finally:
            os.environ.update(saved)
        self.assertIsNotNone(self.run.wait_for("run: ready", 120), self.run.output())

    def artifact(self, name):
        return os.path.join(ARTIFACTS, name)

    def open_page(self, page, url, form):
        """Opens a program's page and waits for its form (and the connection) to be there."""
        page.navigate(url)
        shown = page.wait_until(
            "document.querySelector('.window[data-name=%s]') && "
            "document.getElementById('connection').textContent === ''" % form, 30)
        self.assertTrue(shown, "%s is not on the page:\n%s" % (form, self.describe(page)))

    @staticmethod
    def describe(page):
        return page.evaluate(
            "Array.from(document.querySelectorAll('.window')).map(w => w.dataset.name + ' ' + "
            "w.getAttribute('aria-label')).join('\\n') + '\\n' + "
            "document.getElementById('connection').textContent")

    @staticmethod
    def shown(selector):
        """A page expression: the element is there, drawn and enabled."""
        return ("(e => !!e && e.offsetParent !== null && !e.disabled)"
                "(document.querySelector(%r))" % selector)

    @staticmethod
    def layout_faults(page, form):
        """What a person would find broken in a form as drawn: a control cut off by the one
        that holds it, a button whose caption does not fit. Texts, one a fault."""
        return page.evaluate("""(() => {
          const faults = [];
          const win = document.querySelector('.window[data-name=%s]');
          const ctls = Array.from(win.querySelectorAll('.ctl')).filter(e => e.offsetParent !== null);
          for (const e of ctls) {
            const p = e.parentElement.closest('.ctl, .client');
            const r = e.getBoundingClientRect(), pr = p.getBoundingClientRect();
            if (r.width > 0 && r.height > 0 &&
                (r.right > pr.right + 1 || r.bottom > pr.bottom + 1))
              faults.push(e.dataset.name + ' is cut off by ' + (p.dataset.name || 'the form'));
            if (e.tagName === 'BUTTON' && e.scrollWidth > e.clientWidth + 1)
              faults.push(e.dataset.name + ': its caption does not fit');
          }
          return faults;
        })()""" % form)

    def driving_screen(self):
        """scripts/run --client; Hubrion's page and Remlink's in tabs of their own, pictures
        taken of the forms; Remlink's Mini-Navigator tab chosen, its server list showing the
        robot's server. (the Hubrion page, the Remlink page, the robot's journal)"""
        if not run_takes_client():
            self.skipTest("scripts/run has no --client: Remlink does not run")
        self.start_run("--client")
        hubrion_url = self.run.value("run: hubrion: page ")
        remlink_url = self.run.value("run: remlink: page ")
        for url in (hubrion_url, remlink_url):
            self.assertTrue(url and url.startswith("http://127.0.0.1:"), self.run.output())
        journal = Journal(int(RUN.field(self.run.value("run: robot stand-in: ready "),
                                        "control")))

        self.browser = devtools.Browser()
        hub = self.browser.page()
        self.open_page(hub, hubrion_url, "frmMainHubrion")
        hub.screenshot(self.artifact("hubrion-page.png"))
        hub.screenshot(self.artifact("hubrion-main-form.png"), ".window[data-name=frmMainHubrion]")
        self.assertEqual(self.layout_faults(hub, "frmMainHubrion"), [])

        rem = self.browser.new_page()
        self.open_page(rem, remlink_url, "frmRemlinkTrueMain")
        rem.screenshot(self.artifact("remlink-main-form.png"),
                       ".window[data-name=frmRemlinkTrueMain]")
        self.assertEqual(self.layout_faults(rem, "frmRemlinkTrueMain"), [])

        # The driving screen is docked in the main window's Mini-Navigator tab; its pages show
        # once the tab is chosen, the server list once the servers' online status is known.
        rem.click("[data-tab=tabMiniNavigator]")
        server = "[data-name=lstServerNames] option"
        self.assertTrue(rem.wait_until(
            self.shown("[data-name=cmdConnect]") + " && " + self.shown("[data-name=lstServerNames]") +
            " && Array.from(document.querySelectorAll(%r)).some(o => o.textContent === %r)" %
            (server, self.run.value("run: remlink: its server list holds ")), 60),
            "the driving screen does not show the server:\n" + self.describe(rem))
        rem.screenshot(self.artifact("remlink-driving-screen.png"),
                       ".window[data-name=frmMiniNav]")
        self.assertEqual(self.layout_faults(rem, "frmMiniNav"), [])
        return hub, rem, journal

    def connect(self, rem):
        """The server chosen and Connect! clicked, as a person does."""
        rem.click("[data-name=lstServerNames] option")
        self.assertTrue(rem.wait_until(
            "document.querySelector('[data-name=lstServerNames]').selectedIndex === 0", 30))
        rem.click("[data-name=cmdConnect]")

    def session_log(self, rem):
        return rem.evaluate("['memoSessionLog', 'memoErrors'].map(n => (e => e ? e.value : '')"
                            "(document.querySelector('[data-name=' + n + ']'))).join('\\n')")

    def test_the_forms_are_drawn_and_connect_places_the_call(self):
        hub, rem, journal = self.driving_screen()
        self.connect(rem)
        # The remote user's client asks its Skype client to call the robot's account.
        skype = RUN.field(self.run.value("run: skype client stand-in (hubpilot): ready "),
                          "control-port")
        calls = Journal(int(skype))
        at, lines = calls.wait_for(lambda l: " CALL hubrobot" in l, 60)
        self.assertIsNotNone(at, "no call was placed:\n" + self.session_log(rem))
        self.assertTrue(rem.wait_until(
            "document.querySelector('[data-name=memoSessionLog]').value.includes('Call placed')",
            30), self.session_log(rem))
        rem.screenshot(self.artifact("remlink-driving-screen-calling.png"),
                       ".window[data-name=frmMiniNav]")

    def test_move_forward_is_held_until_let_go(self):
        hub, rem, journal = self.driving_screen()
        self.connect(rem)
        # Once the robot is connected the driving tabs come and Hang up takes Connect!'s place
        # (on the CONNECT! tab, which the Emotiv EPOC tab then covers).
        self.assertTrue(rem.wait_until(
            self.shown("[data-tab=tabNavigate]") + " && " +
            "(e => !!e && e.style.display !== 'none' && !e.disabled)"
            "(document.querySelector('[data-name=cmdHangUp]'))", 90),
                        "the session did not connect the robot:\n" + self.session_log(rem))
        # The robot's camera: the preview on the Emotiv EPOC tab shows the stand-in's moving
        # picture, and a later picture replaces the first.
        rem.click("[data-tab=tabEmotiv]")
        picture = "document.querySelector('img[alt=VideoWindow]')"
        self.assertTrue(rem.wait_until(
            "(e => !!e && e.offsetParent !== null && e.naturalWidth > 0)(%s)" % picture, 30),
            "the camera's picture does not show:\n" + self.session_log(rem))
        first = rem.evaluate(picture + ".src")
        self.assertTrue(rem.wait_until(picture + ".src !== %r" % first, 30),
                        "the camera's picture does not move")
        rem.screenshot(self.artifact("remlink-camera.png"), ".window[data-name=frmMiniNav]")
        rem.click("[data-tab=tabNavigate]")
        self.assertTrue(rem.wait_until(self.shown("[data-name=cmdUpButton]"), 30))
        rem.screenshot(self.artifact("remlink-driving-screen-connected.png"),
                       ".window[data-name=frmMiniNav]")
        self.assertEqual(self.layout_faults(rem, "frmMiniNav"), [])

        # Move Forward held: the robot gets the drive command (again and again while held).
        drive = lambda l: MOVE_FORWARD in l
        start = len(journal.lines())
        held = rem.press("[data-name=cmdUpButton]")
        try:
            at, lines = journal.wait_for(drive, 60, start)
            self.assertIsNotNone(at, "no move_forward reached the robot:\n" +
                                 "\n".join(lines[start:]))
        finally:
            rem.release(held)
        # Let go: the server takes the clear (its remote requests log says so) and the drive
        # ends at the robot: after the clear at most the request then in flight, and the
        # robot's next two status reports come with no drive between them.
        self.assertTrue(hub.wait_until(
            "(e => !!e && e.value.includes('Request received: clear'))"
            "(document.querySelector('[data-name=memoLog_cmdrequests_]'))", 60),
            "the server did not take the clear")
        cleared = len(journal.lines())
        # The status report's body is "Cmd=nav&action=1" (at the end of the line or before
        # another field), never action=18 and its kin.
        report = lambda l: re.search(r"action=1(?![0-9])", l) is not None
        first, lines = journal.wait_for(report, 30, cleared)
        self.assertIsNotNone(first, "no status report after the clear")
        second, lines = journal.wait_for(report, 30, first + 1)
        self.assertIsNotNone(second, "no second status report after the clear")
        late = [l for l in lines[cleared:second] if drive(l)]
        self.assertLessEqual(len(late), 1, "the drive went on after the clear:\n" +
                             "\n".join(late))
        self.assertFalse([l for l in lines[first:second] if drive(l)])


if __name__ == "__main__":
    build = os.environ.get("HUB_TEST_BINARY_DIR") or os.path.join(ROOT, "build")
    for arg in list(sys.argv[1:]):
        if arg.startswith("--build="):
            build = os.path.abspath(arg[len("--build="):])
            sys.argv.remove(arg)
    run_test.BUILD = build
    ARTIFACTS = os.path.join(build, "test-artifacts")
    unittest.main()
