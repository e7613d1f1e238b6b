#!/usr/bin/env python3
"""A session recorded and mailed, the whole road, every part a process of its own: scripts/run
--client --record (the robot stand-in, the two accounts' Skype stand-ins, Hubrion, the job-server
stand-in and Remlink, the movie maker beside Hubrion), the note-service stand-in and a real SMTP
server (tests/server/smtp_peer.py, aiosmtpd with AUTH LOGIN required), all on 127.0.0.1.

Before the run the movie maker's SMTP settings are stored as tested (hubrion-run-helper) and
Remlink's settings name the note service. In a headless chromium, as a person: Hubrion's
"Record Incoming Calls" switch on; on Remlink's page Connect!, RECORD, and on the note page that
Remlink's embedded browser shows (its picture in Remlink's page) an address and a comment typed
and the page's Record button clicked; the guest drives for a while (the recording's length is
real time: the camera and the sound are real streams), then STOP RECORDING. The message that
reaches the SMTP server is read back with Python's email package: its parts, the note body with
the comment and the guest's chat lines (typed at the guest's client, one before the recording
and one while recorded) escaped in their designed rows and no label left, the sound and the
movie byte for byte as the server keeps them, the sender and subject; ffprobe takes the movie;
the server logged in with AUTH LOGIN; the guest's chat line holds the movie's size and duration.

    record_by_email_test.py [--build=<build folder>]   (default $HUB_TEST_BINARY_DIR)
    HUB_KEEP_TEST_ROOT=1 keeps the test's settings root (the programs' logs) after the run.
"""
import email
import email.policy
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "webui"))
sys.path.insert(0, os.path.join(ROOT, "tests", "scripts"))

import browser_test  # noqa: E402
import devtools  # noqa: E402
import run_test  # noqa: E402

RUN = run_test.load_run_script()
SYSTEM_PYTHON = "/usr/bin/python3"
SMTP_PEER = os.path.join(ROOT, "tests", "server", "smtp_peer.py")
ADDRESS = "notes.4711@m.example.com"
# The guest's comment on the note page: markup and a template label, which the note body must
# hold as text.
COMMENT = "%SKYPE_CHATS% <b>left & right</b>"
ESCAPED_COMMENT = "&#37;SKYPE_CHATS&#37; &lt;b&gt;left &amp; right&lt;/b&gt;"
# The guest's chat lines to the robot, typed at the guest's client: one before the recording
# (the server's chat log keeps it without a movie index) and one while recorded (the server adds
# its movie index); and one of the robot's owner at the robot's client while recorded. The note
# body's chat table holds them as text.
CHAT_BEFORE = "Hello <robot> & 100% %USER_COMMENT%"
CHAT_RECORDED = "Turn left & <stop> at %SKYPE_CHATS%"
CHAT_OWNER = "Mind the \"step\" > there"
# The table's rows: a line without a movie index is a "none" row holding the whole line; a line
# with its index has the guest's colour or, of anyone else, the other colour.
ROW_BEFORE = ('<TR><TD class="none"></TD><TD class="chatMessage">hubpilot: Hello &lt;robot&gt; '
              '&amp; 100&#37; &#37;USER_COMMENT&#37;</TD><TD class="movieTimeIndex"></TD></TR>')
ROW_RECORDED = re.compile(
    r'<TR><TD BGCOLOR="#ffcccc">hubpilot</TD><TD class="chatMessage">Turn left &amp; &lt;stop&gt; '
    r'at &#37;SKYPE_CHATS&#37;</TD><TD class="movieTimeIndex">\d\d:\d\d:\d\d</TD></TR>')
ROW_OWNER = re.compile(
    r'<TR><TD BGCOLOR="#ccffcc">hubrobot</TD><TD class="chatMessage">Mind the &quot;step&quot; '
    r'&gt; there</TD><TD class="movieTimeIndex">\d\d:\d\d:\d\d</TD></TR>')
# How long the guest drives while recorded (real time: the streams are real).
DRIVE_SECONDS = 15
# The movie is made and mailed by the movie maker after the stop.
DELIVERY_SECONDS = 300


class Peer(run_test.RunProcess):
    """A process printing a ready line, then lines, read as scripts/run's are."""

    def __init__(self, args, env=None):
        self.root = None
        self.proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     stdin=subprocess.DEVNULL, env=env)
        self.lines = []
        self.cond = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.reader.join(10)


def sha256_of(data):
    return hashlib.sha256(data).hexdigest()


class RecordByEmail(unittest.TestCase):
    def setUp(self):
        if not devtools.find_chromium():
            self.skipTest("chromium is not installed (scripts/setup installs it)")
        if subprocess.run([SYSTEM_PYTHON, "-c", "import aiosmtpd"],
                          capture_output=True).returncode != 0:
            self.skipTest("python3-aiosmtpd is not installed (scripts/setup installs it)")
        if not shutil.which("ffprobe"):
            self.skipTest("ffprobe is not installed")
        self.root = tempfile.mkdtemp(prefix="hubrion-record-test-")
        if not os.environ.get("HUB_KEEP_TEST_ROOT"):
            self.addCleanup(shutil.rmtree, self.root, True)
        self.run = None
        self.hub = None
        self.peers = []

    def tearDown(self):
        if self.run and self.run.proc.poll() is None:
            if self.run.interrupt() is None:
                self.run.kill_group()
        for peer in self.peers:
            peer.stop()

    def start_peer(self, args, ready, env=None):
        peer = Peer(args, env)
        self.peers.append(peer)
        line = peer.wait_for(ready, 30)
        self.assertIsNotNone(line, "%s did not get ready:\n%s" % (args[0], peer.output()))
        return peer, line

    def helper(self, env, *words):
        r = subprocess.run([os.path.join(run_test.BUILD, "hubrion-run-helper")] + list(words),
                           env=env, capture_output=True, text=True, stdin=subprocess.DEVNULL)
        self.assertEqual(r.returncode, 0, "%s: %s%s" % (words, r.stdout, r.stderr))
        return r.stdout.strip()

    def settings_before_the_run(self, smtp_port, notes_port):
        """The movie maker's SMTP settings stored as tested in Hubrion's settings; Remlink's
        settings name the note service and its sites; both on the roots the run uses."""
        hubrion = dict(os.environ, PLAT_APPDATA=os.path.join(self.root, "appdata"),
                       PLAT_COMMON_APPDATA=os.path.join(self.root, "common"),
                       PLAT_DESKTOP=os.path.join(self.root, "desktop"),
                       HUBRION_RUN_SMTP_PASSWORD="secret")
        remlink = dict(hubrion, PLAT_APPDATA=os.path.join(self.root, "client", "appdata"),
                       PLAT_COMMON_APPDATA=os.path.join(self.root, "client", "common"))
        for sub in ("appdata", "common", "desktop", "client/appdata", "client/common"):
            os.makedirs(os.path.join(self.root, sub), mode=0o700, exist_ok=True)
        self.assertEqual(self.helper(hubrion, "movie-email-settings", "set", "--host=127.0.0.1",
                                     "--port=%d" % smtp_port, "--user=hub",
                                     "--test-address=owner@example.com"),
                         "written 127.0.0.1")
        folder = self.helper(remlink, "settings-folder", "remlink")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "remlink.ini"), "w") as f:
            f.write("[MAIN_CONFIGURATION]\n"
                    "NOTE_CREATION_SERVICE_ADDRESS=http://127.0.0.1:%d/\n"
                    "NOTE_SERVICE_WEB_DOMAIN=127.0.0.1\n" % notes_port)

    def start_everything(self):
        mail = os.path.join(self.root, "mail")
        smtp, line = self.start_peer(
            [SYSTEM_PYTHON, SMTP_PEER, "--listen", "127.0.0.1:0", "--user", "hub", "--password",
             "secret", "--require-auth", "LOGIN", "--maildir", mail], "ready port=")
        smtp_port = int(line.split("=")[1])
        notes, line = self.start_peer(
            [os.path.join(run_test.BUILD, "hub-noteservice-standin"),
             "--log=" + os.path.join(self.root, "noteservice.log")], "ready ")
        notes_port = int(RUN.field(line, "http"))
        self.settings_before_the_run(smtp_port, notes_port)
        # The programs open no browser of the desktop's: the test's is the only one.
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        self.run = run_test.RunProcess(self.root, "--client", "--record", env=env)
        self.assertIsNotNone(self.run.wait_for("run: ready", 180), self.run.output_and_log())
        browser_test.finish_first_runs(self.run)
        return smtp, mail, notes_port

    def says(self, account, to, text):
        """A person types a chat line to `to` at the Skype client of `account`."""
        port = int(RUN.field(self.run.value("run: skype client stand-in (%s): ready " % account),
                             "control-port"))
        answer = RUN.control(port, "SAY to=%s text=%s" % (to, urllib.parse.quote(text, safe="")))
        self.assertRegex(answer, r"^OK [0-9]+$")

    def server_chat_log_has(self, line):
        """Waits until the server's call window shows the line in its chat log."""
        memo = "document.querySelector('.window[data-name=frmManageSkypeCallToRobot] " \
               "[data-name=memoChatLog]')"
        self.assertTrue(self.hub.wait_until(
            "(e => !!e && e.value.split('\\n').some(l => l.startsWith(%s)))(%s)" %
            (json.dumps(line), memo), 60), self.everything())

    def everything(self, rem=None):
        text = self.run.output_and_log() if self.run else ""
        for name in ("hubrion.log", "remlink.log"):
            try:
                text += "\n--- %s (end) ---\n" % name + run_test.read(
                    os.path.join(self.root, "log", name))[-6000:].decode("cp1252", "replace")
            except OSError:
                pass
        if rem:
            text += "\n--- Remlink's session log ---\n" + \
                browser_test.BrowserTest.session_log(self, rem)
        if self.hub:
            text += "\n--- Hubrion's Log and Errors ---\n" + self.hub.evaluate(
                "['memoLog', 'memoErrors'].map(n => (e => e ? e.value : '')"
                "(document.querySelector('[data-name=' + n + ']'))).join('\\n')")
        return text

    def movie_jobs_log(self):
        path = os.path.join(self.root, "appdata", "VeltraneSystemsInc", "ReelwrightMaker", "logs",
                            "ReelwrightMakerJobs.log")
        try:
            return run_test.read(path).decode("cp1252", "replace")
        except OSError:
            return "(none)"

    def element_centres(self, browser, notes_port, width, height, ids):
        """Where the elements are in the note page laid out in a view of that size (the
        embedded browser's), from the same page in a tab of the test's own."""
        tab = browser.new_page()
        try:
            tab.call("Emulation.setDeviceMetricsOverride",
                     {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
            tab.navigate("http://127.0.0.1:%d/select-evernote-note-details.php" % notes_port)
            self.assertTrue(tab.wait_until("!!document.getElementById('recordButton')", 30))
            centres = {}
            for element in ids:
                r = tab.evaluate("(r => [r.x + r.width / 2, r.y + r.height / 2])"
                                 "(document.getElementById(%r).getBoundingClientRect())" % element)
                centres[element] = (r[0], r[1])
            return centres
        finally:
            tab.close()

    def test_a_recorded_session_is_mailed_with_its_sound_and_movie(self):
        smtp, mail, notes_port = self.start_everything()
        shown = browser_test.BrowserTest.shown

        browser = devtools.Browser()
        self.addCleanup(browser.close)
        # Hubrion's "Record Incoming Calls" switch is on (as it starts), and recording is
        # configured: it stays on.
        hub = self.hub = browser.page()
        browser_test.open_form(hub, self.run.value("run: hubrion: page "), "frmMainHubrion")
        self.assertTrue(hub.evaluate(
            "document.querySelector('[data-name=switchRecordingOnOff_] input').checked"))

        # The guest connects.
        rem = browser.new_page()
        browser_test.open_form(rem, self.run.value("run: remlink: page "), "frmRemlinkTrueMain")
        rem.click("[data-tab=tabMiniNavigator]")
        self.assertTrue(rem.wait_until(
            shown("[data-name=cmdConnect]") + " && Array.from(document.querySelectorAll("
            "'[data-name=lstServerNames] option')).some(o => o.textContent === 'hubrobot')", 60),
            self.everything(rem))
        browser_test.BrowserTest.connect(self, rem)
        log = "document.querySelector('[data-name=memoSessionLog]').value"
        self.assertTrue(rem.wait_until(shown("[data-tab=tabNavigate]") +
                                       " && %s.includes('CONNECTED.')" % log, 120),
                        self.everything(rem))
        rem.click("[data-tab=tabNavigate]")
        self.assertTrue(rem.wait_until(shown("[data-name=cmdRecord]"), 30), self.everything(rem))
        self.says("hubpilot", "hubrobot", CHAT_BEFORE)
        # The server has it before the recording begins (so it carries no movie index).
        self.server_chat_log_has("hubpilot: " + CHAT_BEFORE)

        # RECORD opens the note page in Remlink's embedded browser.
        rem.click("[data-name=cmdRecord]")
        picture = "document.querySelector('.window[data-name=frmEvernoteNoteDetails] " \
                  "[data-name=Chromium1]')"
        self.assertTrue(rem.wait_until(
            "(e => !!e && e.tagName === 'IMG' && e.offsetParent !== null && e.naturalWidth > 0 "
            "&& e.complete)(%s)" % picture, 60), "the note page does not show:\n" +
            browser_test.BrowserTest.describe(rem) + self.everything(rem))
        # The picture is the embedded page's view, drawn at the control's size. Its size is read
        # from a loaded picture: while the next one loads, the image has no natural size. A
        # person clicks on the page once it shows at the control's size (the browser's first
        # picture may be of its window before it took that size, and the next one follows).
        end = time.monotonic() + 30 * devtools.TIME_FACTOR
        while True:
            box = rem.evaluate("(e => { e.scrollIntoView({block: 'center'}); "
                               "const r = e.getBoundingClientRect(); return [r.left, r.top, "
                               "r.width, r.height, e.complete ? e.naturalWidth : 0, "
                               "e.complete ? e.naturalHeight : 0]; })(%s)" % picture)
            if (box[4], box[5]) == (round(box[2]), round(box[3])) or time.monotonic() > end:
                break
            time.sleep(0.05)
        left, top, width, height, natural_width, natural_height = box
        self.assertEqual((natural_width, natural_height), (round(width), round(height)),
                         "the note page's picture is not drawn at its control's size")
        rem.screenshot(browser_test.ARTIFACTS and os.path.join(
            browser_test.ARTIFACTS, "remlink-note-details.png") or
            os.path.join(self.root, "note-details.png"))
        centres = self.element_centres(browser, notes_port, natural_width, natural_height,
                                       ["emailAddress", "editComment",
                                        "recordButton"])

        def click_at(element):
            x = left + centres[element][0] * width / natural_width
            y = top + centres[element][1] * height / natural_height
            rem.mouse("mouseMoved", x, y, 0)
            rem.mouse("mousePressed", x, y, 1)
            rem.mouse("mouseReleased", x, y, 0)

        def type_text(text):
            for c in text:
                params = {"type": "keyDown", "key": c, "text": c, "unmodifiedText": c}
                if c.isalnum():
                    params["windowsVirtualKeyCode"] = ord(c.upper())
                rem.call("Input.dispatchKeyEvent", params)
                rem.call("Input.dispatchKeyEvent", {"type": "keyUp", "key": c})

        def page_changes():
            """Waits until the embedded page's picture changed (the keys reach the page one by
            one and its picture follows them)."""
            first = rem.evaluate(picture + ".src")
            end = time.monotonic() + 30 * devtools.TIME_FACTOR
            while rem.evaluate(picture + ".src") == first and time.monotonic() < end:
                time.sleep(0.1)

        # The address typed into the page's box, a comment into its comment box, then its
        # Record button.
        click_at("emailAddress")
        type_text(ADDRESS)
        click_at("editComment")
        type_text(COMMENT)
        page_changes()
        click_at("recordButton")

        # The server answers the start: STOP RECORDING shows.
        stop = "[data-name=cmdStopRecording]"
        self.assertTrue(rem.wait_until(
            shown(stop) + " && document.querySelector(%r).textContent.includes('STOP RECORDING')"
            % stop, 60),
            "the picture at %r (left, top, width, height, its own width and height), the "
            "page's elements at %r in it; the note form shows:\n%s\n" % (
                box, centres, rem.evaluate(
                    "(w => w ? w.innerText : 'no note form')(document.querySelector("
                    "'.window[data-name=frmEvernoteNoteDetails]'))")) + self.everything(rem))

        # The guest drives and says a line, the robot's owner answers; then the guest stops the
        # recording.
        held = rem.press("[data-name=cmdUpButton]")
        self.says("hubpilot", "hubrobot", CHAT_RECORDED)
        self.server_chat_log_has("hubpilot: %s (Movie index: " % CHAT_RECORDED)
        self.says("hubrobot", "hubpilot", CHAT_OWNER)
        self.server_chat_log_has("hubrobot: %s (Movie index: " % CHAT_OWNER)
        time.sleep(DRIVE_SECONDS)
        rem.release(held)
        rem.click(stop)
        self.assertTrue(rem.wait_until(shown("[data-name=cmdRecord]") + " && !" + shown(stop),
                                       60), self.everything(rem))

        # The movie is made and mailed. A failure shows the movie maker's job log first (what
        # is shown of a long failure may be only its beginning and its end).
        self.assertIsNotNone(
            smtp.wait_for("DATA 1.eml ", DELIVERY_SECONDS * devtools.TIME_FACTOR),
            "--- the SMTP server ---\n" + smtp.output() + "\n--- the movie maker's jobs ---\n" +
            self.movie_jobs_log() + "\n" + self.everything(rem))
        self.assertIn("AUTH LOGIN ok user=hub", smtp.output())
        self.assertIn("RCPT TO:<%s>" % ADDRESS, smtp.output())
        with open(os.path.join(mail, "1.eml"), "rb") as f:
            message = email.message_from_binary_file(f, policy=email.policy.compat32)
        self.assertEqual(message.get_content_type(), "multipart/mixed")
        self.assertEqual(message["From"], '"ReelwrightMaker" <hub>')
        self.assertEqual(message["To"], "<%s>" % ADDRESS)
        self.assertEqual(message["Subject"],
                         "Reelwright - between host hubrobot and guest hubpilot. @Reelwrights")
        parts = [p for p in message.walk() if not p.is_multipart()]
        self.assertEqual([p.get_content_type() for p in parts][:2], ["text/plain", "text/html"])
        self.assertEqual(parts[0].get_payload(decode=True),
                         b"An HTML viewer is required to see this message")
        html = parts[1].get_payload(decode=True).decode("cp1252")
        self.assertIn("<p>%s</p>" % ESCAPED_COMMENT, html)
        self.assertIn("<tr><th>From</th><th>Message</th><th>Movie index</th></tr>", html)
        self.assertIn(ROW_BEFORE, html)
        self.assertRegex(html, ROW_RECORDED)
        self.assertRegex(html, ROW_OWNER)
        self.assertNotIn("%SKYPE_CHATS%", html)
        self.assertNotIn("%USER_COMMENT%", html)
        names = [os.path.splitext(p.get_filename() or "")[1] for p in parts[2:]]
        self.assertEqual(names, [".wav", ".avi"])

        # The attachments are the server's files byte for byte; ffprobe takes the movie.
        kept = {}
        for folder, _, files in os.walk(os.path.join(self.root, "appdata")):
            for name in files:
                kept.setdefault(name, []).append(os.path.join(folder, name))
        for part in parts[2:]:
            data = part.get_payload(decode=True)
            paths = kept.get(part.get_filename(), [])
            self.assertEqual(len(paths), 1, (part.get_filename(), paths))
            self.assertEqual(sha256_of(data), sha256_of(run_test.read(paths[0])), paths[0])
        movie = os.path.join(self.root, "attached.avi")
        with open(movie, "wb") as f:
            f.write(parts[3].get_payload(decode=True))
        probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration",
                                "-of", "default=nw=1:nk=1", movie], capture_output=True,
                               text=True)
        self.assertEqual(probe.returncode, 0, probe.stderr)
        self.assertGreaterEqual(float(probe.stdout.strip()), 1.0)

        # The guest is told by chat: the movie's size and duration.
        told = None
        end = time.monotonic() + 60 * devtools.TIME_FACTOR
        while told is None and time.monotonic() < end:
            journal = run_test.read(os.path.join(
                self.root, "log", "skype-standin-hubrobot.log")).decode("cp1252", "replace")
            told = next((l for l in journal.splitlines() if "MESSAGE hubpilot " in l and
                         "Final movie size: " in l), None)
            if told is None:
                time.sleep(0.5)
        self.assertIsNotNone(told, self.everything(rem))
        told = urllib.parse.unquote(told)
        self.assertRegex(told, r"Final movie size: [1-9][0-9]* MB\.")
        self.assertRegex(told, r"Duration: [0-9: ]+ \(hrs:mins:secs\)\.")
        self.assertIn("has been uploaded to your Evernote account.It should be visible", told)

        browser.close()
        self.assertEqual(self.run.interrupt(), 0, self.run.output_and_log())


if __name__ == "__main__":
    for arg in list(sys.argv[1:]):
        if arg.startswith("--build="):
            run_test.BUILD = os.path.abspath(arg[len("--build="):])
            sys.argv.remove(arg)
    browser_test.ARTIFACTS = os.path.join(run_test.BUILD, "test-artifacts")
    os.makedirs(browser_test.ARTIFACTS, exist_ok=True)
    unittest.main()
