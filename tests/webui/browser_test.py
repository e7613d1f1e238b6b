#!/usr/bin/env python3
"""The forms as a person sees them, in a real browser: scripts/run (with --client: Hubrion,
Remlink and the stand-ins) on a settings root of the test's own, a headless chromium driven
through its DevTools protocol (tests/webui/devtools.py) opens Hubrion's page and Remlink's,
takes pictures of the main forms and the driving screen (kept in <build>/test-artifacts/),
clicks Connect! (the call is placed) and holds Move Forward with real mouse events: the robot
stand-in records the drive command while the button is held and the end of it once it is let
go. In one run of the programs (SessionsTest): every form and every tab either page shows, before
and during a session, is checked for controls that cover or leave one another (layout_check.py)
and pictured; the charging panel shows one caption as the robot's dock state changes; twenty
Connect!/Hang up cycles each show Hang up while connected; against a robot that cannot be
reached, Connect! ends in an error box with Connect! back. Hubrion's headset set-up wizard shows
its status page with the sensor map's coloured dots from the headset stand-in's script. Hubrion's
Skype detection wizard, waiting in the "Wizards" window at the first run, is clicked through to
"SUCCESS!" with its route map, its buttons and a step's countdown looked at, every page laid out.
The gyro menu, shown by its caller (build/webui_gyro_menu_host) on the headset stand-in, follows
the wearer's head turn with its highlight and closes on a triple blink or a click on a caption.
Every form looked at is also checked for content beyond its client area.

    browser_test.py [--build=<build folder>]   (default $HUB_TEST_BINARY_DIR, else ../../build)
"""
import json
import os
import queue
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
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "scripts"))

import devtools  # noqa: E402
import layout_check  # noqa: E402
import run_test  # noqa: E402  (scripts/run as a process: RunProcess)



RUN = run_test.load_run_script()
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


class ModelPage:
    """A program's page as the model's wire protocol has it (no browser): each look a fresh
    connection's snapshot, each input sent as the page sends it."""

    def __init__(self, url):
        parts = urllib.parse.urlsplit(url)
        self.ws_url = "ws://127.0.0.1:%d/ws?%s" % (parts.port, parts.query)

    def _connect(self):
        got = queue.Queue()
        ws = devtools.WebSocketClient(self.ws_url, got.put)
        first = got.get(timeout=10)
        return ws, got, (json.loads(first) if first else None)

    def look(self):
        ws, _, snapshot = self._connect()
        ws.close()
        return snapshot

    def wait_until(self, test, seconds):
        end = time.monotonic() + seconds
        while True:
            self.last = self.look()
            if self.last and test(self.last):
                return True
            if time.monotonic() > end:
                return False
            time.sleep(0.2)

    def input(self, control_id, event, **extra):
        ws, got, _ = self._connect()
        try:
            ws.send_text(json.dumps(dict(t="input", id=control_id, e=event, **extra)))
            # The page leaves as a tab does, with a close frame; once the program answers it,
            # it has read the input.
            ws._send(8, struct.pack(">H", 1000))
            end = time.monotonic() + 10
            while time.monotonic() < end:
                try:
                    if got.get(timeout=0.5) is None:
                        break
                except queue.Empty:
                    continue
        finally:
            ws.close()

    @staticmethod
    def find(node, test):
        if isinstance(node, dict):
            if test(node):
                return node
            node = node.get("children", []) + node.get("forms", [])
        for child in node if isinstance(node, list) else []:
            found = ModelPage.find(child, test)
            if found:
                return found
        return None

    @classmethod
    def control(cls, look, name):
        return cls.find(look, lambda c: c.get("name") == name)

    @classmethod
    def active_page(cls, look, wizard):
        w = cls.control(look, wizard)
        for child in (w or {}).get("children", []):
            # Pages by their kind: the route map beside them shows too, named as they are.
            if child.get("visible") and child.get("kind", "").endswith("Page"):
                return child["name"]
        return ""

    @classmethod
    def wizard_button(cls, look, wizard, caption):
        w = cls.control(look, wizard)
        b = cls.find(w or {}, lambda c: c.get("text") == caption and c.get("visible") and
                     c.get("enabled") and "modalResult" in c.get("state", {}))
        return b["id"] if b else 0


def finish_skype_detection(url, client_already_runs=True, seconds=60):
    """The person's part of a program's first run in its page, through the model: the
    two-accounts notice (when it shows) closed with OK; the Skype detection wizard clicked
    through: Next, "Skip This Step" ticked when the client already runs, Next, and Finish at
    "SUCCESS!". Raises AssertionError with the last look when a step does not come."""
    page = ModelPage(url)
    wiz = "wizSkypeDetection"

    def on(name):
        if not page.wait_until(lambda l: page.active_page(l, wiz) == name, seconds):
            raise AssertionError("the Skype detection wizard did not show %s: %s" %
                                 (name, json.dumps(page.last)[:4000]))

    page.wait_until(lambda l: page.active_page(l, wiz) or page.control(l, "btnOK"), seconds)
    notice = page.control(page.last, "btnOK")
    if notice and notice.get("visible") and page.control(page.last, "chkDSA"):
        page.input(notice["id"], "click")
    on("wizPageWelcome")
    page.input(page.wizard_button(page.last, wiz, "&Next >"), "click")
    on("wizPageCloseSkypeFirst_")
    if client_already_runs:
        # The wizard's own box: the account wizard in the same set has one of that name too.
        page.input(page.control(page.control(page.last, wiz), "chkSkipStep_closeskype")["id"],
                   "check", value=1)
    page.input(page.wizard_button(page.last, wiz, "&Next >"), "click")
    on("wizPageSUCCESS")
    page.input(page.wizard_button(page.last, wiz, "&Finish"), "click")
    if not page.wait_until(lambda l: not page.control(l, wiz) or
                           not page.control(l, "frmWizardSet1").get("visible"), seconds):
        raise AssertionError("the Wizards window did not close: %s" % json.dumps(page.last)[:4000])


def finish_first_runs(run):
    """Each program's Skype detection wizard, that the run's ready line says waits, finished
    in its page (the run's Skype clients already run)."""
    for program in ("hubrion", "remlink"):
        url = run.value("run: %s: page " % program, 2 if program == "remlink" else 10)
        if url:
            finish_skype_detection(url)


def open_form(page, url, form):
    """Opens a program's page and waits for its form (and the connection) to be there."""
    page.navigate(url)
    shown = page.wait_until(
        "document.querySelector('.window[data-name=%s]') && "
        "document.getElementById('connection').textContent === ''" % form, 30)
    if not shown:
        raise AssertionError("%s is not on the page:\n%s" % (form, BrowserTest.describe(page)))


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
        finish_first_runs(self.run)

    def artifact(self, name):
        return os.path.join(ARTIFACTS, name)

    def open_page(self, page, url, form):
        open_form(page, url, form)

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
        """What a person would find broken in a form as drawn (layout_check.py), its content
        reaching beyond its client area included."""
        return layout_check.form_faults(page, form)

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
        # The recording row: the switch, the recording time and the recordings' folder.
        for name in ("switchRecordingOnOff_", "frameRecordingTime1", "cmdShowRecordingsDir_"):
            self.assertTrue(hub.evaluate(self.shown("[data-name=%s]" % name)), name)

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
        # The main form holds the docked driving screen whole (its menu bar is not drawn there,
        # so nothing of its bottom is cut off), the server chosen as well.
        self.assertEqual(self.layout_faults(rem, "frmRemlinkTrueMain"), [])
        rem.click("[data-name=lstServerNames] option")
        self.assertTrue(rem.wait_until(
            "document.querySelector('[data-name=lstServerNames]').selectedIndex === 0", 30))
        rem.screenshot(self.artifact("remlink-main-form-driving-screen.png"),
                       ".window[data-name=frmRemlinkTrueMain]")
        self.assertEqual(self.layout_faults(rem, "frmRemlinkTrueMain"), [])
        self.assertFalse(rem.evaluate(
            "!!document.querySelector('.window[data-name=frmMiniNav] .menubar')"),
            "the docked driving screen draws a menu bar of its own")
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
        # The recording and sound controls show below the robot's report; STOP RECORDING waits
        # for a recording.
        for name in ("cmdRecord", "frameRecordingTime1", "peakEvernoteNoteLimit", "imgEvernoteTint",
                     "trkbarMicrophoneVolume", "trkbarSpeakerVolume",
                     "trkbarAutoMuteVolume_audioin", "zknobTalkDetectionThreshold",
                     "cmdResetVolumes"):
            self.assertTrue(rem.evaluate(self.shown("[data-name=%s]" % name)), name)
        self.assertFalse(rem.evaluate(self.shown("[data-name=cmdStopRecording]")))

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


    def test_the_skype_detection_wizard_is_clicked_through_in_its_window(self):
        """Hubrion's first run leaves its Skype detection wizard waiting in the "Wizards" window:
        the route map on the left marks the page shown, Retry sits between Back and Next, a
        step's Test tab shows its countdown; Next (real mouse clicks) goes through the pages
        to "SUCCESS!" and Finish closes the window. Each page is drawn whole (layout_check.py),
        the step pages' countdown and LED included."""
        saved = {k: os.environ.pop(k) for k in ("DISPLAY", "WAYLAND_DISPLAY") if k in os.environ}
        try:
            self.run = run_test.RunProcess(self.root)
        finally:
            os.environ.update(saved)
        self.assertIsNotNone(self.run.wait_for("run: ready", 120), self.run.output())
        self.browser = devtools.Browser()
        hub = self.browser.page()
        self.open_page(hub, self.run.value("run: hubrion: page "), "frmWizardSet1")
        form = ".window[data-name=frmWizardSet1]"
        wiz = form + " [data-name=wizSkypeDetection]"
        route = wiz + " [data-name=wizSkypeDetectionRouteMap]"
        faults = {}

        def showing(name):
            return "(e => !!e && e.offsetParent !== null)(document.querySelector(%r))" % (
                wiz + " [data-name=%s]" % name)

        def button(kind):
            return wiz + " [data-kind=TJvWizard%sButton]" % kind

        def on(name, seconds=30):
            self.assertTrue(hub.wait_until(showing(name), seconds),
                            "the wizard does not show %s:\n%s" % (name, self.describe(hub)))

        def marked():
            """The route map's marked node, and how many nodes it has."""
            return hub.evaluate(
                "(m => m ? [Array.from(m.querySelectorAll('.node')).filter(n => "
                "n.getAttribute('aria-current') === 'step').map(n => n.textContent), "
                "m.querySelectorAll('.node').length] : null)(document.querySelector(%r))" % route)

        def look(key):
            # The set's window and the wizard's form docked in it, each a window of its own.
            for name in layout_check.showing_forms(hub):
                if name != "frmMainHubrion":
                    faults["%s: %s" % (key, name)] = self.layout_faults(hub, name)

        on("wizPageWelcome")
        self.assertEqual(marked(), [["Skype Detection Wizard"], 8])
        map_box, page_box = hub.rect(route), hub.rect(wiz + " [data-name=wizPageWelcome]")
        self.assertLessEqual(map_box["x"] + map_box["width"], page_box["x"] + 1)
        self.assertGreater(map_box["height"], page_box["height"] / 2)
        hub.screenshot(self.artifact("hubrion-skype-detection-welcome.png"), form)
        look("welcome")
        hub.click(button("Next"))
        on("wizPageCloseSkypeFirst_")
        self.assertEqual(marked()[0], ["Close Skype Please"])
        look("close Skype first")
        # The run's Skype client already runs: the person skips closing it.
        hub.click(wiz + " [data-name=chkSkipStep_closeskype] input")
        self.assertTrue(hub.wait_until(
            "document.querySelector(%r).checked" % (wiz + " [data-name=chkSkipStep_closeskype] "
                                                     "input"), 10))
        hub.click(button("Next"))
        # A step: its test started, the Test tab in front with the countdown's digits and its
        # LED beside "Seconds Remaining"; Retry between Back and Next. (Against a client that
        # already runs each step passes at its countdown's first tick.)
        step = ("(() => { const p = Array.from(document.querySelectorAll(%r)).find(e => "
                "e.offsetParent !== null && e.querySelector('[data-name=zsegCountdown]')); "
                "if (!p) return null; const tab = p.querySelector('[data-tab=tabTest]'); "
                "const digits = p.querySelector('[data-name=zsegCountdown]'); "
                "return tab && tab.getAttribute('aria-selected') === 'true' && "
                "digits.offsetParent !== null && /\\d/.test(digits.textContent) && "
                "!!p.querySelector('[data-name=ledMain] [data-led]') && "
                "!!p.querySelector('[data-name=lblSecondsRemaining]') ? p.dataset.name : null; "
                "})()" % (wiz + " [data-kind=TJvWizardInteriorPage]"))
        name = hub.wait_until(step, 30)
        self.assertTrue(name, "no step shows its countdown:\n" + self.describe(hub))
        hub.screenshot(self.artifact("hubrion-skype-detection-step.png"), form)
        look("step " + name)
        boxes = [hub.rect(button(k)) for k in ("Back", "Retry", "Next")]
        self.assertTrue(all(b and b["width"] > 0 for b in boxes), boxes)
        self.assertLessEqual(boxes[0]["x"] + boxes[0]["width"], boxes[1]["x"])
        self.assertLessEqual(boxes[1]["x"] + boxes[1]["width"], boxes[2]["x"])
        on("wizPageSUCCESS", 60)
        self.assertEqual(marked()[0], ["SUCCESS!"])
        hub.screenshot(self.artifact("hubrion-skype-detection-success.png"), form)
        look("SUCCESS!")
        self.maxDiff = None
        self.assertEqual({k: v for k, v in faults.items() if v}, {})
        hub.click(button("Finish"))
        self.assertTrue(hub.wait_until(
            "(e => !e || e.offsetParent === null)(document.querySelector(%r))" % form, 30),
            "the Wizards window did not close")

    def test_the_headset_status_page_of_the_headset_wizard(self):
        """Hubrion's headset set-up wizard from its menu, on a headset whose script reports one
        sensor of each contact quality: the status page shows the sensor map as coloured dots,
        every control laid out."""
        script = os.path.join(self.root, "headset-script.txt")
        with open(script, "w") as f:
            f.write("user-added user=0\nat 300\n"
                    "state signal=2 battery=4/5 cq=0,0,0,4,4,4,3,2,1,0,4,4,4,4,4,4,4\n")
        env = dict(os.environ)
        for k in ("DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(k, None)
        env["HEADSET_STANDIN_SCRIPT"] = script
        self.run = run_test.RunProcess(self.root, env=env)
        self.assertIsNotNone(self.run.wait_for("run: ready", 120), self.run.output())
        finish_first_runs(self.run)
        # A user profile on disk for the profile page's list (the engine's blank one).
        helper = os.path.join(run_test.BUILD, "hubrion-run-helper")
        folder_env = dict(env, PLAT_APPDATA=os.path.join(self.root, "appdata"),
                          PLAT_COMMON_APPDATA=os.path.join(self.root, "common"))
        settings = subprocess.run([helper, "settings-folder"], env=folder_env, text=True,
                                  capture_output=True).stdout.strip()
        profiles = os.path.join(settings, "data", "emotiv", "profiles")
        os.makedirs(profiles, exist_ok=True)
        open(os.path.join(profiles, "viewer.emu"), "w").close()

        self.browser = devtools.Browser()
        hub = self.browser.page()
        self.open_page(hub, self.run.value("run: hubrion: page "), "frmMainHubrion")
        hub.evaluate("document.querySelector('[data-name=mnuEmotivConfigWizardBasic1]').click()")
        form = ".window[data-name=frmWizardEmoBasicConfig]"
        self.assertTrue(hub.wait_until(self.shown(form + " [data-kind=TJvWizardNextButton]"), 30),
                        self.describe(hub))

        def next_page(page):
            hub.click(form + " [data-kind=TJvWizardNextButton]")
            self.assertTrue(hub.wait_until(
                "(e => !!e && e.offsetParent !== null)(document.querySelector(%r))" %
                (form + " [data-name=%s]" % page), 30), "the page %s does not show" % page)

        next_page("wizpagePreCheck_")
        next_page("wizPageUserName_")
        option = form + " [data-name=lstUserProfileNames] option"
        self.assertTrue(hub.wait_until("!!document.querySelector(%r)" % option, 30))
        hub.click(option)
        hub.click(form + " [data-name=cmdLoadUser]")
        self.assertTrue(hub.wait_until(
            "document.querySelector(%r).textContent === 'viewer'" %
            (form + " [data-name=lblCurrentProfileName]"), 30))
        next_page("wizPageHeadsetStatus")
        # The engine's line reached the map: the dots show their qualities' colours.
        fill = "getComputedStyle(document.querySelector(%r).firstElementChild).backgroundColor"
        self.assertTrue(hub.wait_until(
            (fill % (form + " [data-name=ledED_P7]")) + " === 'rgb(255, 0, 0)'", 30),
            "the sensor map does not show the engine's contact qualities")
        self.assertEqual(hub.evaluate(fill % (form + " [data-name=ledED_F3]")), "rgb(0, 255, 0)")
        self.assertEqual(hub.evaluate(fill % (form + " [data-name=ledED_FC5]")),
                         "rgb(255, 255, 0)")
        self.assertEqual(hub.evaluate(fill % (form + " [data-name=ledED_T7]")),
                         "rgb(255, 165, 0)")
        self.assertEqual(hub.evaluate(fill % (form + " [data-name=ledED_O1]")), "rgb(0, 0, 0)")
        self.assertEqual(hub.evaluate(fill % (form + " [data-name=ledED_REF_1]")), "rgb(0, 255, 0)")
        hub.screenshot(self.artifact("hubrion-headset-wizard-status-page.png"), form)
        # The electrodes are drawn on the head's picture by design.
        for name in hub.evaluate("Array.from(document.querySelectorAll(%r)).map(e => "
                                 "e.dataset.name)" % (form + " [data-kind=TRoundLED]")):
            if name.startswith("ledED_"):
                layout_check.STACKED.add(("frmWizardEmoBasicConfig", "Image1", name))
        self.assertEqual(self.layout_faults(hub, "frmWizardEmoBasicConfig"), [])


    def test_connect_against_a_robot_that_cannot_be_reached_ends_in_a_box_and_connect(self):
        if not run_takes_client():
            self.skipTest("scripts/run has no --client: Remlink does not run")
        help_text = subprocess.run([sys.executable, run_test.RUN, "--help"], capture_output=True,
                                   text=True).stdout
        login = ["--robot=127.0.0.1:1", "--robot-user=admin"]
        if "--robot-password-file" in help_text:
            secret = os.path.join(self.root, "robot-password")
            with open(os.open(secret, os.O_WRONLY | os.O_CREAT, 0o600), "w") as f:
                f.write("admin\n")
            login.append("--robot-password-file=" + secret)
        else:
            login.append("--robot-password=admin")
        self.start_run("--client", *login)
        self.browser = devtools.Browser()
        rem = self.browser.page()
        self.open_page(rem, self.run.value("run: remlink: page "), "frmRemlinkTrueMain")
        rem.click("[data-tab=tabMiniNavigator]")
        self.assertTrue(rem.wait_until(
            shown_button("cmdConnect") + " && " +
            "document.querySelectorAll('[data-name=lstServerNames] option').length > 0", 60),
            self.describe(rem))
        self.connect(rem)
        started = time.monotonic()
        # The server's connect machine gives up on the robot (refused at once, else its 30 s);
        # the driving screen's step waits 40 s at most.
        box = "document.querySelector('.dialog')"
        self.assertTrue(rem.wait_until(
            "(d => !!d && d.textContent.includes('Rovio Connection Failed'))(%s)" % box, 60),
            "no error box:\n" + self.session_log(rem))
        self.assertLess(time.monotonic() - started, 45)
        text = rem.evaluate(box + ".querySelector('.body').textContent")
        self.assertIn("The server could not connect to its Rovio: ", text)
        self.assertTrue(rem.wait_until(shown_button("cmdConnect"), 10), self.session_log(rem))
        self.assertFalse(rem.evaluate(shown_button("cmdHangUp")))
        self.assertIn("The server could not connect to its Rovio: ", self.session_log(rem))
        rem.screenshot(self.artifact("remlink-robot-not-reached.png"))
        rem.click(".dialog .buttons button")
        self.assertTrue(rem.wait_until("!document.querySelector('.dialog')", 10))


class MenuHost(run_test.RunProcess):
    """The gyro menu's caller (build/webui_gyro_menu_host) as a process of its own, in a group
    of its own, on a settings root, desktop, HOME and TMPDIR of the test's; its output lines
    read as scripts/run's are."""

    def __init__(self, root, name, menu_file, script):
        env = dict(os.environ)
        for k in ("DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(k, None)
        for folder in ("appdata", "common", "desktop", "home", "tmp"):
            os.makedirs(os.path.join(root, folder), exist_ok=True)
        os.chmod(os.path.join(root, "desktop"), 0o700)  # the desktop is its user's alone
        env.update({"PLAT_APPDATA": os.path.join(root, "appdata"),
                    "PLAT_COMMON_APPDATA": os.path.join(root, "common"),
                    "PLAT_DESKTOP": os.path.join(root, "desktop"),
                    "PLAT_DESKTOP_BROKER": os.path.join(run_test.BUILD, "hub-desktop-broker"),
                    "HOME": os.path.join(root, "home"), "TMPDIR": os.path.join(root, "tmp"),
                    "TZ": "UTC", "HEADSET_STANDIN_SCRIPT": script})
        self.root = root
        self.proc = subprocess.Popen(
            [os.path.join(run_test.BUILD, "webui_gyro_menu_host"), name, menu_file],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env,
            start_new_session=True)
        self.lines = []
        self.cond = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()


# The gyro menu's buttons' highlights as the page draws them (the form's colours).
GYRO_CREAM = "rgb(255, 251, 240)"
GYRO_YELLOW = "rgb(255, 255, 0)"
GYRO_RED = "rgb(255, 0, 0)"


class GyroMenuTest(unittest.TestCase):
    """The gyro menu as a person sees it in the page: its caller (no program opens the menu)
    shows it on the headset stand-in, whose script the test extends as the wearer moves. A
    still head leaves OK in the middle highlighted; a turn of the head to the right moves the
    highlight to the right-hand button, the status bar shows that choice's hint and, 700 ms
    later, the highlight turns red (aligned); a triple blink chooses it and the menu closes 2 s
    later with OK ("SETTINGS: autoCloseOnSelect(TRUE)"). A click on a caption with the mouse
    chooses too. Each look is checked by layout_check.py and pictured."""

    NAME = "GyroMenuBrowserTest"
    CHOICES = ("SETTINGS: autoCloseOnSelect(TRUE)\n"
               "left,Go left,emcText,FALSE,Turn the robot left\n"
               "right,Go right,emcText,FALSE,Turn the robot right\n")

    def setUp(self):
        if not devtools.find_chromium():
            self.skipTest("chromium is not installed (scripts/setup installs it)")
        os.makedirs(ARTIFACTS, exist_ok=True)
        self.root = tempfile.mkdtemp(prefix="hubrion-gyro-menu-", dir=os.environ.get("TMPDIR"))
        self.host = None
        self.browser = None
        self.script = os.path.join(self.root, "headset-script.txt")
        with open(self.script, "w") as f:
            f.write("user-added user=0\n")
        menu_file = os.path.join(self.root, "menu.txt")
        with open(menu_file, "w") as f:
            f.write(self.CHOICES)
        self.host = MenuHost(self.root, self.NAME, menu_file, self.script)
        url = self.host.value("Page: ", 60 * devtools.TIME_FACTOR)
        self.assertTrue(url, self.host.output())
        self.browser = devtools.Browser()
        self.page = self.browser.page()
        self.page.navigate(url)
        self.form = '.window[data-name="%s"]' % self.NAME
        # The menu is up once its three buttons are drawn and the still head rests on OK, the
        # highlight aligned there (red) 700 ms after it came.
        self.assertTrue(self.page.wait_until(
            "document.querySelectorAll(%r).length === 3 && %s === %r" % (
                self.form + " [data-kind=TframeEmotivMenuChoice]", self.colour("emcOK"),
                GYRO_RED), 60),
            "the menu does not show with OK highlighted:\n" + self.host.output())

    def tearDown(self):
        if self.browser:
            self.browser.close()
        if self.host and self.host.proc.poll() is None:
            if self.host.interrupt(signal.SIGTERM, seconds=30) is None:
                self.host.kill_group()
        shutil.rmtree(self.root, ignore_errors=True)

    def wearer(self, lines):
        """The wearer's next moves: lines the headset stand-in reads as its script goes on."""
        with open(self.script, "a") as f:
            f.write(lines)

    def button(self, choice):
        return "%s [data-name=frameEmotivMenuChoice_%s]" % (self.form, choice)

    def colour(self, choice):
        """A page expression: the background colour the page draws the choice's button in."""
        return "(e => e ? getComputedStyle(e).backgroundColor : '')(document.querySelector(%r))" \
            % self.button(choice)

    def colours(self):
        return self.page.evaluate("[%s]" % ", ".join(
            self.colour(c) for c in ("left", "emcOK", "right")))

    def look(self, name):
        """The menu pictured and checked as a person sees it."""
        self.page.screenshot(os.path.join(ARTIFACTS, "gyro-menu-%s.png" % name), self.form)
        self.maxDiff = None
        self.assertEqual(layout_check.form_faults(self.page, self.NAME), [], name)

    def closed_with(self, choice):
        """The menu closed with OK and that choice (2 s after it); the page no longer shows
        it."""
        line = self.host.wait_for("gyro menu closed: ", 30 * devtools.TIME_FACTOR)
        self.assertIsNotNone(line, self.host.output())
        self.assertRegex(line, r"^gyro menu closed: result=1 selected=%s " % choice)
        self.assertTrue(self.page.wait_until(
            "(e => !e || e.offsetParent === null)(document.querySelector(%r))" % self.form, 30))

    def test_turning_the_head_moves_the_highlight_and_a_triple_blink_chooses(self):
        self.assertEqual(self.colours(), [GYRO_CREAM, GYRO_RED, GYRO_CREAM])
        # The meters and the event LEDs show beside the buttons, the status bar below them.
        for name in ("frameEmoUIEvents1", "frameEmoPlimsyMeters1", "StatusBar1", "pnlMain"):
            self.assertTrue(self.page.evaluate(BrowserTest.shown(
                self.form + " [data-name=%s]" % name)), name)
        self.look("still")
        self.wearer("gyro dx=40 dy=0 count=12\n")
        hint = ("document.querySelectorAll(%r)[2].textContent" %
                (self.form + " [data-name=StatusBar1] span"))
        self.assertTrue(self.page.wait_until(
            "[%r, %r].includes(%s) && %s === %r && %s === 'Turn the robot right'" % (
                GYRO_YELLOW, GYRO_RED, self.colour("right"), self.colour("emcOK"), GYRO_CREAM,
                hint), 30),
            "the highlight did not move to the right: %s" % self.colours())
        # 700 ms without a change of focus: aligned on the button's centre.
        self.assertTrue(self.page.wait_until("%s === %r" % (self.colour("right"), GYRO_RED), 30),
                        self.colours())
        self.assertEqual(self.colours(), [GYRO_CREAM, GYRO_CREAM, GYRO_RED])
        self.look("turned-right")
        # Blinks, each half 100 ms after the program took the one before from the engine: a
        # program that is slow to ask gets each half as a line of its own, never two at once.
        # Six of them: any three within a second choose.
        self.wearer("".join("state blink=%d expressiv-active=EXP_BLINK\n"
                            "wait-call function=EE_EngineGetNextEvent\nafter 100\n" % on
                            for _ in range(6) for on in (1, 0)))
        self.closed_with("right")

    def test_a_click_on_a_caption_chooses_it(self):
        self.look("before-click")
        self.page.click(self.button("left") + " [data-name=lblCaption]")
        self.closed_with("left")


def shown_button_in(selector):
    """A page expression: the element is shown and enabled."""
    return ("(e => !!e && e.style.display !== 'none' && e.offsetParent !== null && !e.disabled)"
            "(document.querySelector('%s'))" % selector)


def shown_button(name):
    """A page expression: the button is shown and enabled (Connect! and Hang up take turns)."""
    return shown_button_in("[data-name=%s]" % name)


class SessionsTest(unittest.TestCase):
    """One run of scripts/run --client for the tests of the driving screen's sessions: each test
    starts and ends with the driving screen idle (Connect! shown, the CONNECT! tab open)."""

    @classmethod
    def setUpClass(cls):
        if not devtools.find_chromium():
            raise unittest.SkipTest("chromium is not installed (scripts/setup installs it)")
        if not run_takes_client():
            raise unittest.SkipTest("scripts/run has no --client: Remlink does not run")
        os.makedirs(ARTIFACTS, exist_ok=True)
        cls.root = tempfile.mkdtemp(prefix="hubrion-browser-sessions-")
        cls.programs = None
        cls.browser = None
        try:
            saved = {k: os.environ.pop(k) for k in ("DISPLAY", "WAYLAND_DISPLAY") if k in os.environ}
            try:
                cls.programs = run_test.RunProcess(cls.root, "--client")
            finally:
                os.environ.update(saved)
            if not cls.programs.wait_for("run: ready", 120):
                raise AssertionError("the run did not get ready:\n" + cls.programs.output())
            finish_first_runs(cls.programs)
            robot = cls.programs.value("run: robot stand-in: ready ")
            cls.robot_control = int(RUN.field(robot, "control"))
            cls.browser = devtools.Browser()
            cls.hub = cls.browser.page()
            open_form(cls.hub, cls.programs.value("run: hubrion: page "), "frmMainHubrion")
            cls.rem = cls.browser.new_page()
            open_form(cls.rem, cls.programs.value("run: remlink: page "), "frmRemlinkTrueMain")
            cls.rem.click("[data-tab=tabMiniNavigator]")
            server = cls.programs.value("run: remlink: its server list holds ")
            # The call controls are enabled once the servers' status batch has ended.
            if not cls.rem.wait_until(
                    shown_button("cmdConnect") + " && " + BrowserTest.shown(
                        "[data-name=lstServerNames]") + " && "
                    "Array.from(document.querySelectorAll('[data-name=lstServerNames] option'))"
                    ".some(o => o.textContent === %r)" % server, 60):
                raise AssertionError("the driving screen does not show the server")
            cls.rem.click("[data-name=lstServerNames] option")
            if not cls.rem.wait_until(
                    "document.querySelector('[data-name=lstServerNames]').selectedIndex === 0", 30):
                raise AssertionError("the server is not chosen")
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        if cls.browser:
            cls.browser.close()
        if cls.programs and cls.programs.proc.poll() is None:
            if cls.programs.interrupt() is None:
                cls.programs.kill_group()
        shutil.rmtree(cls.root, ignore_errors=True)

    def session_log(self):
        """The Session Log and the Errors tab, and how the call controls stand in the page."""
        return self.rem.evaluate(
            "['memoSessionLog', 'memoErrors'].map(n => (e => e ? e.value : '')"
            "(document.querySelector('[data-name=' + n + ']'))).join('\\n') + '\\n' + "
            "['cmdConnect', 'cmdHangUp', 'pnlCallControls'].map(n => (e => n + ': ' + (e ? "
            "'display=' + e.style.display + ' laid-out=' + (e.offsetParent !== null) + "
            "' disabled=' + !!e.disabled + ' aria-disabled=' + e.getAttribute('aria-disabled') "
            ": 'missing'))(document.querySelector('[data-name=' + n + ']'))).join('\\n') + "
            "'\\nselected tab: ' + Array.from(document.querySelectorAll('[data-tab]'))"
            ".filter(t => t.getAttribute('aria-selected') === 'true').map(t => t.dataset.tab)"
            ".join(', ')")

    def connect_tab(self):
        """The driving screen's CONNECT! tab in front, as a person would open it."""
        self.rem.call("Page.bringToFront")
        self.rem.click("[data-tab=tabMiniNavigator]")
        self.assertTrue(self.rem.wait_until(BrowserTest.shown("[data-tab=tabConnect]"), 30))
        self.rem.click("[data-tab=tabConnect]")
        self.assertTrue(self.rem.wait_until(
            "document.querySelector('[data-tab=tabConnect]').getAttribute('aria-selected') === "
            "'true'", 30))

    def connect(self):
        """Connect! clicked; waits until the robot is connected (the driving tabs and Hang up
        show)."""
        self.connect_tab()
        self.assertTrue(self.rem.wait_until(shown_button("cmdConnect"), 30), self.session_log())
        self.rem.click("[data-name=cmdConnect]")
        # Connect! clears the Session Log first: the previous session's lines are gone.
        log = "document.querySelector('[data-name=memoSessionLog]').value"
        self.assertTrue(self.rem.wait_until("!%s.includes('Skype video call has ended.')" % log,
                                            30), self.session_log())
        # Connected: the driving tabs show and the headset's tab is chosen (Connect! hid that
        # tab, so this is the new session's; the Navigate tab stays from the first session on).
        self.assertTrue(self.rem.wait_until(
            BrowserTest.shown("[data-tab=tabNavigate]") + " && " +
            BrowserTest.shown("[data-tab=tabEmotiv]") + " && document.querySelector("
            "'[data-tab=tabEmotiv]').getAttribute('aria-selected') === 'true' && "
            "%s.includes('CONNECTED.')" % log,
            90), "the session did not connect the robot:\n" + self.session_log())

    def server_disconnects(self):
        """How often the server has ended its connection to the robot (its log says so)."""
        with open(os.path.join(self.root, "log", "hubrion.log"), "rb") as f:
            return f.read().count(b"to step(stepSuccess_disconnrovio_)")

    def hang_up(self):
        self.connect_tab()
        self.assertTrue(self.rem.wait_until(shown_button("cmdHangUp"), 30),
                        "Hang up is not shown while connected:\n" + self.session_log())
        before = self.server_disconnects()
        self.rem.click("[data-name=cmdHangUp]")
        self.assertTrue(self.rem.wait_until(shown_button("cmdConnect"), 30), self.session_log())
        # The call's end reaches the server: its connection to the robot is let go.
        self.assertTrue(self.rem.wait_until(
            "document.querySelector('[data-name=memoSessionLog]').value.includes("
            "'Skype video call has ended.')", 30), self.session_log())
        # A person who calls again while the server still lets the robot go is told the robot is
        # busy (its critical machine runs): as a person would, the next call waits for the end.
        until = time.monotonic() + 60 * devtools.TIME_FACTOR
        while self.server_disconnects() <= before and time.monotonic() < until:
            time.sleep(0.1)
        self.assertGreater(self.server_disconnects(), before,
                           "the server did not end its connection to the robot")

    def test_every_form_and_tab_shows_with_nothing_covering_anything(self):
        looked = {}
        for name, page in (("hubrion", self.hub), ("remlink", self.rem)):
            for k, v in layout_check.walk(page, ARTIFACTS, name).items():
                looked[name + " " + k] = v
        self.rem.click("[data-tab=tabMiniNavigator]")
        self.connect()
        try:
            # In a session: the driving tabs, and the server's call window.
            for name, page in (("remlink-connected", self.rem), ("hubrion-in-call", self.hub)):
                for k, v in layout_check.walk(page, ARTIFACTS, name).items():
                    looked[name + " " + k] = v
            self.rem.click("[data-tab=tabMiniNavigator]")
        finally:
            self.hang_up()
        sys.stderr.write("layout: looked at %d forms and tabs (pictures in %s)\n" %
                         (len(looked), ARTIFACTS))
        windows = self.hub.evaluate(
            "Array.from(document.querySelectorAll('.window')).filter(w => w.offsetParent)"
            ".map(w => [w.dataset.name, w.getAttribute('aria-label'), w.offsetLeft, w.offsetTop])")
        windows += self.rem.evaluate(
            "Array.from(document.querySelectorAll('.window')).filter(w => w.offsetParent)"
            ".map(w => [w.dataset.name, w.getAttribute('aria-label'), w.offsetLeft, w.offsetTop])")
        # Each fault once, with the first look that showed it.
        seen = {}
        for k, v in looked.items():
            for f in v:
                seen.setdefault(k.split(" ")[1].split("-")[0] + ": " + f, k)
        self.assertFalse(seen, "%d faults:\n" % len(seen) + "\n".join(
            "%s   (%s)" % (f, k) for f, k in seen.items()))
        # The main forms' captions carry the build's version; the call window opens centred
        # on the server's main form, not at the screen's corner.
        captions = {w[0]: w[1] for w in windows}
        for form in ("frmMainHubrion", "frmRemlinkTrueMain"):
            self.assertRegex(captions.get(form, ""), r"version ?: \d+\.\d+\.\d+\.\d+$")
        placed = {w[0]: (w[2], w[3]) for w in windows}
        if "frmManageSkypeCallToRobot" in placed:
            self.assertNotEqual(placed["frmManageSkypeCallToRobot"], (0, 0))

    def test_the_charging_panel_shows_one_caption_as_the_dock_changes(self):
        self.rem.click("[data-tab=tabMiniNavigator]")
        self.connect()
        try:
            self.rem.click("[data-tab=tabNavigate]")
            panel = "document.querySelector('[data-name=pnlChargingStatus]')"
            codes = [(64, "Docked but not charging"), (72, "Charging (completed)"),
                     (80, "Charging"), (0, "Roaming")]
            for i in range(10):
                code, text = codes[i % len(codes)]
                self.assertTrue(RUN.control(self.robot_control, "REPORT set charging=%d" %
                                            code).startswith("OK"))
                # The report is asked again once the last one is 3 s old.
                self.assertTrue(self.rem.wait_until(
                    "(p => !!p && p.textContent.trim() === %r)(%s)" % (text, panel), 30),
                    "change %d: the panel shows %r" % (i + 1, self.rem.evaluate(
                        panel + ".textContent")))
                captions = self.rem.evaluate(
                    "Array.from(%s.querySelectorAll(':scope > span'))"
                    ".map(s => s.textContent)" % panel)
                self.assertEqual(captions, [text], "change %d" % (i + 1))
            self.rem.screenshot(os.path.join(ARTIFACTS, "remlink-charging-panel.png"),
                                ".window[data-name=frmMiniNav]")
        finally:
            RUN.control(self.robot_control, "REPORT set charging=80")
            self.hang_up()

    def test_the_log_file_monitor_opens_from_its_menu_with_nothing_covering_anything(self):
        """Debug > Log Files shows the monitor, a tab per configured log; each tab is drawn
        whole; the window's own Close button hides it again."""
        window = '.window[data-name="frmLogs_remlink"]'
        self.rem.call("Page.bringToFront")
        self.rem.evaluate("document.querySelector('[data-name=mnuLogFiles]').click()")
        self.assertTrue(self.rem.wait_until(BrowserTest.shown(window), 30),
                        "the log file monitor did not show")
        self.assertTrue(self.rem.wait_until(
            "document.querySelectorAll('%s [data-tab]').length >= 2" % window, 30))
        try:
            looked = {k: v for k, v in layout_check.walk(self.rem, ARTIFACTS,
                                                         "remlink-logs").items()
                      if k.startswith("frmLogs_remlink")}
            self.assertGreaterEqual(len(looked), 2, looked)
            faults = {k: v for k, v in looked.items() if v}
            self.assertFalse(faults, faults)
        finally:
            self.rem.evaluate("document.querySelector('%s button[aria-label=Close]').click()"
                              % window)
        self.assertTrue(self.rem.wait_until(
            "(e => !e || e.offsetParent === null)(document.querySelector('%s'))" % window, 30))
        self.connect_tab()

    def test_add_runs_the_select_remote_server_wizard_through_to_its_success_page(self):
        """Add on the CONNECT! tab shows the "Select Remote Server" wizard in the Wizards
        window; the robot's Skype name typed, Next searches Skype for it ("SEARCH USERS" at the
        user's Skype client), the one result comes selected, Next sends the contact request,
        which the robot's account (already a contact) answers at once, and the success page
        says so; Finish closes the window and the driving screen is idle again with the server
        listed once."""
        server = self.programs.value("run: remlink: its server list holds ")
        skype = RUN.field(self.programs.value("run: skype client stand-in (hubpilot): ready "),
                          "control-port")
        journal = Journal(int(skype))
        self.connect_tab()
        self.assertTrue(self.rem.wait_until(shown_button("cmdAdd"), 30), self.session_log())
        self.rem.click("[data-name=cmdAdd]")
        wizard = "[data-name=frmWizardSelectRemoteServer]"
        window = '.window[data-name="frmWizardSet1"]'
        next_button = wizard + " [data-kind=TJvWizardNextButton]"
        self.assertTrue(self.rem.wait_until(BrowserTest.shown(next_button), 30),
                        "the Select Remote Server wizard did not show")
        self.rem.screenshot(os.path.join(ARTIFACTS, "remlink-select-remote-server-welcome.png"),
                            window)
        self.rem.click(next_button)
        term = wizard + " [data-name=txtSearchTerm]"
        self.assertTrue(self.rem.wait_until(BrowserTest.shown(term), 30),
                        "the search term page did not show")
        self.rem.evaluate("(e => { e.value = %r; e.dispatchEvent(new Event('input')); })"
                          "(document.querySelector('%s'))" % (server, term))
        self.rem.screenshot(os.path.join(ARTIFACTS, "remlink-select-remote-server-term.png"),
                            window)
        self.rem.click(next_button)
        at, lines = journal.wait_for(lambda l: " in " in l and "SEARCH USERS " + server in l, 30)
        self.assertIsNotNone(at, "no search was sent")
        results = wizard + " [data-name=lstSkypeContactsList]"
        self.assertTrue(self.rem.wait_until(
            BrowserTest.shown(results) + " && document.querySelector('%s').selectedIndex === 0"
            % results, 30), "the results page did not show the one result selected")
        self.rem.screenshot(os.path.join(ARTIFACTS, "remlink-select-remote-server-results.png"),
                            window)
        self.rem.click(next_button)
        at, lines = journal.wait_for(
            lambda l: " in " in l and "SET USER %s BUDDYSTATUS 2 Remlink has added you as a "
            "Rovio server." % server in l, 30)
        self.assertIsNotNone(at, "no contact request was sent")
        finish = wizard + " [data-kind=TJvWizardFinishButton]"
        self.assertTrue(self.rem.wait_until(shown_button_in(finish), 40),
                        "the success page did not show")
        self.rem.screenshot(os.path.join(ARTIFACTS, "remlink-select-remote-server-success.png"),
                            window)
        self.rem.click(finish)
        self.assertTrue(self.rem.wait_until(
            "(e => !e || e.offsetParent === null)(document.querySelector('%s'))" % window, 30),
            "the Wizards window stayed")
        self.connect_tab()
        self.assertTrue(self.rem.wait_until(shown_button("cmdConnect") + " && Array.from("
                                            "document.querySelectorAll('[data-name=lstServerNames]"
                                            " option')).filter(o => o.textContent === %r).length"
                                            " === 1" % server, 30), self.session_log())
        self.rem.click("[data-name=lstServerNames] option")
        self.assertTrue(self.rem.wait_until(
            "document.querySelector('[data-name=lstServerNames]').selectedIndex === 0", 30))

    def test_twenty_connect_and_hang_up_cycles_each_show_hang_up_while_connected(self):
        self.rem.click("[data-tab=tabMiniNavigator]")
        # The first cycle that fails ends the test: the ones after it would start from its
        # half-made session.
        for cycle in range(20):
            try:
                self.connect()
                self.rem.click("[data-tab=tabConnect]")
                # The page shows the press's outcome once the program has taken it: on two
                # busy cores that took more than ten seconds (the test's other waits allow 30).
                self.assertTrue(self.rem.wait_until(shown_button("cmdHangUp"), 30),
                                "Hang up is not shown while connected:\n" + self.session_log())
                self.assertFalse(self.rem.evaluate(shown_button("cmdConnect")))
                self.hang_up()
            except AssertionError as e:
                raise AssertionError("cycle %d of 20: %s" % (cycle + 1, e)) from None


if __name__ == "__main__":
    build = os.environ.get("HUB_TEST_BINARY_DIR") or os.path.join(ROOT, "build")
    for arg in list(sys.argv[1:]):
        if arg.startswith("--build="):
            build = os.path.abspath(arg[len("--build="):])
            sys.argv.remove(arg)
    run_test.BUILD = build
    ARTIFACTS = os.path.join(build, "test-artifacts")
    unittest.main()
