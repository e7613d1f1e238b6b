#!/usr/bin/env python3
"""scripts/run on a settings root of the test's own and the build folder it is given (no build
step): it comes up (each part's ready line, Hubrion's start-up barrier complete and Hubrion
attached, read from its log), prints its settings folder, listens on 127.0.0.1 only, and on
SIGINT to its process group (or SIGTERM to it) ends everything it started, Hubrion closed
first, and exits 0; a second run keeps the device table; --robot points it at the robot named;
--client also brings up the remote user's client stand-in and Remlink, attached and listing the
server, both pages answering, closes Remlink first on SIGINT, and a second run keeps the tables;
with --headset, once Connect! (in a headless chromium) has connected the robot, the headset
stand-in's mental push drives the robot stand-in and its head shakes turn it, with no error.

    run_test.py [--build=<build folder>]   (default $HUB_TEST_BINARY_DIR, else ../../build)
"""
import fcntl
import importlib.machinery
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import textwrap
import threading
import time
import types
import unittest
import urllib.error
import urllib.parse
import urllib.request

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
RUN = os.path.join(ROOT, "scripts", "run")
BUILD = os.environ.get("HUB_TEST_BINARY_DIR") or os.path.join(ROOT, "build")


def load_run_script():
    """scripts/run as a module (it has no .py ending), for the tests of its helpers."""
    loader = importlib.machinery.SourceFileLoader("scripts_run", RUN)
    module = types.ModuleType(loader.name)
    module.__file__ = RUN
    loader.exec_module(module)
    return module


class RunProcess:
    """scripts/run as a process; its output lines read on a thread of their own. By default the
    run of this checkout on the build folder as it is (no build step); root None: the default
    settings root."""

    def __init__(self, root, *extra, run=None, build=None, env=None, stdin=subprocess.DEVNULL,
                 preexec_fn=None):
        self.root = root
        self.proc = subprocess.Popen(
            [sys.executable, run or RUN] + (["--settings=" + root] if root else []) +
            (["--build=" + BUILD, "--no-build"] if build is None else build) + list(extra),
            stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env,
            preexec_fn=preexec_fn)
        self.lines = []
        self.cond = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for raw in self.proc.stdout:
            with self.cond:
                self.lines.append(raw.decode("cp1252", "replace").rstrip("\n"))
                self.cond.notify_all()
        self.proc.stdout.close()
        with self.cond:
            self.cond.notify_all()

    def wait_for(self, prefix, seconds=90):
        """The first line starting with prefix, or None when the run ended or time ran out."""
        end = time.monotonic() + seconds
        with self.cond:
            while True:
                for line in self.lines:
                    if line.startswith(prefix):
                        return line
                left = end - time.monotonic()
                if left <= 0 or not self.reader.is_alive():
                    return None
                self.cond.wait(min(left, 0.5))

    def output(self):
        with self.cond:
            return "\n".join(self.lines)

    def output_and_log(self):
        """Its lines, its run.log and the end of Hubrion's log: what a failure shows."""
        shown = [self.output()]
        for name, last in (("run.log", None), ("hubrion.log", 60)):
            try:
                lines = read(os.path.join(self.root, "log", name)).decode(
                    "cp1252", "replace").split("\n")
            except (OSError, TypeError):
                lines = ["(none)"]
            shown.append("--- %s%s ---" % (name, ", its end" if last else ""))
            shown.extend(lines[-last:] if last else lines)
        return "\n".join(shown)

    def value(self, prefix, seconds=10):
        """What follows prefix on the first line that starts with it (waited for a little: the
        pages' addresses follow the ready line)."""
        line = self.wait_for(prefix, seconds)
        return line[len(prefix):] if line else None

    def before(self, prefix):
        """The lines before the first one that starts with prefix (all when none does)."""
        with self.cond:
            for i, line in enumerate(self.lines):
                if line.startswith(prefix):
                    return self.lines[:i]
            return list(self.lines)

    def interrupt(self, sig=signal.SIGINT, group=True, seconds=90):
        """SIGINT to its process group, as Ctrl-C in a terminal (or sig to it alone); its exit
        code."""
        if group:
            os.killpg(self.proc.pid, sig)
        else:
            self.proc.send_signal(sig)
        try:
            code = self.proc.wait(seconds)
        except subprocess.TimeoutExpired:
            code = None
        self.reader.join(10)
        return code

    def kill_group(self):
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.proc.wait()


def group_members(pgid):
    """The processes of a process group (zombies included)."""
    pids = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as f:
                stat = f.read()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        if int(fields[2]) == pgid:
            pids.append(int(name))
    return pids


def listeners(pids):
    """(pid, local address) of every listening TCP socket of the processes."""
    owner = {}
    for pid in pids:
        try:
            for fd in os.listdir("/proc/%d/fd" % pid):
                try:
                    target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
                except OSError:
                    continue
                if target.startswith("socket:["):
                    owner[target[8:-1]] = pid
        except OSError:
            continue
    found = []
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        with open(table) as f:
            for row in f.readlines()[1:]:
                cols = row.split()
                if cols[3] == "0A" and cols[9] in owner:
                    found.append((owner[cols[9]], cols[1]))
    return found


def command_lines(pids):
    """Each process's command line, its arguments as bytes."""
    found = {}
    for pid in pids:
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                found[pid] = f.read().split(b"\0")
        except OSError:
            continue
    return found


def owner_only_file(folder, name, data):
    path = os.path.join(folder, name)
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "wb") as f:
        f.write(data)
    return path


def read(path):
    with open(path, "rb") as f:
        return f.read()


def fnv1a64(data):
    h = 14695981039346656037
    for c in data:
        h = ((h ^ c) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    return h


def shared_objects_of(desktop):
    """The names in /dev/shm of the shared-memory objects the programs of a desktop made (their
    names begin with the user's ID and the desktop's hash)."""
    prefix = "hubplat.%d.%016x." % (os.geteuid(), fnv1a64(os.fsencode(desktop)))
    return sorted(n for n in os.listdir("/dev/shm") if n.startswith(prefix))


def status_of(url):
    """The HTTP status a GET of the address answers (straight, past any proxy)."""
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
    try:
        with opener.open(url, timeout=10) as r:
            r.read()
            return r.status
    except urllib.error.HTTPError as e:
        return e.code


class ScriptsRun(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="hubrion-run-test-")
        self.runs = []
        self.stopped = 0

    def tearDown(self):
        for run in self.runs:
            if run.proc.poll() is None:
                run.kill_group()
        shutil.rmtree(self.root, ignore_errors=True)

    def start(self, *extra):
        run = RunProcess(self.root, *extra)
        self.runs.append(run)
        return run

    def wait_ready(self, run):
        self.assertIsNotNone(run.wait_for("run: ready"), run.output())

    def stop(self, run, **how):
        pgid = run.proc.pid
        self.assertEqual(run.interrupt(**how), 0, run.output_and_log())
        # Hubrion was closed, not killed: its own shut-down ran and it ended with 0.
        self.assertIn("run: hubrion ended (exit code 0)", run.output())
        # (Its log, kept across the runs on the root, tells each run's shut-down.)
        self.stopped += 1
        self.assertEqual(read(os.path.join(self.root, "log", "hubrion.log")).count(
            b"(TfrmMainHubrion.doFormShutdown) Shutting down."), self.stopped)
        self.assertEqual(group_members(pgid), [], "left in the process group")

    def device_table(self, settings):
        return os.path.join(settings, "data", "ROVIO_V1", "csv", "device-config.csv")

    def check_page(self, run, program, logs):
        """The program's page answers with its token only; the token is on no other line of the
        run and in no log file. Its address."""
        url = run.value("run: %s: page " % program)
        self.assertIsNotNone(url, run.output())
        parts = urllib.parse.urlsplit(url)
        self.assertEqual(parts.hostname, "127.0.0.1", url)
        token = urllib.parse.parse_qs(parts.query)["token"][0]
        self.assertRegex(token, "^[0-9a-f]{32}$")
        self.assertEqual(status_of(url), 200)
        base = "http://127.0.0.1:%d/" % parts.port
        self.assertEqual(status_of(base), 403)
        self.assertEqual(status_of(base + "?token=" + "0" * 32), 403)
        self.assertEqual(run.output().count(token), 1, run.output())
        for name in os.listdir(logs):
            self.assertNotIn(token.encode(), read(os.path.join(logs, name)), name)
        return url

    def call_and_hang_up(self, run):
        """On Remlink's page (in a headless chromium, as a person): Connect! until the robot is
        connected and its camera's picture shows, then Hang up until the call has ended. False
        when there is no browser."""
        sys.path.insert(0, os.path.join(ROOT, "tests", "webui"))
        import browser_test
        import devtools
        if not devtools.find_chromium():
            return False
        page, button = browser_test.BrowserTest, browser_test.shown_button
        browser = devtools.Browser()
        try:
            rem = browser.page()
            browser_test.finish_first_runs(run)
            browser_test.open_form(rem, run.value("run: remlink: page "), "frmRemlinkTrueMain")
            rem.click("[data-tab=tabMiniNavigator]")
            self.assertTrue(rem.wait_until(
                button("cmdConnect") + " && Array.from(document.querySelectorAll("
                "'[data-name=lstServerNames] option')).some(o => o.textContent === %r)" %
                run.value("run: remlink: its server list holds "), 60), page.describe(rem))
            page.connect(self, rem)
            log = "document.querySelector('[data-name=memoSessionLog]').value"
            self.assertTrue(rem.wait_until(page.shown("[data-tab=tabNavigate]") +
                                           " && %s.includes('CONNECTED.')" % log, 90),
                            page.session_log(self, rem))
            rem.click("[data-tab=tabEmotiv]")
            self.assertTrue(rem.wait_until(
                "(e => !!e && e.offsetParent !== null && e.naturalWidth > 0)"
                "(document.querySelector('img[alt=VideoWindow]'))", 30), page.session_log(self, rem))
            rem.click("[data-tab=tabConnect]")
            self.assertTrue(rem.wait_until(button("cmdHangUp"), 10), page.session_log(self, rem))
            rem.click("[data-name=cmdHangUp]")
            self.assertTrue(rem.wait_until(button("cmdConnect") + " && %s.includes('Skype video "
                                           "call has ended.')" % log, 30),
                            page.session_log(self, rem))
            return True
        finally:
            browser.close()

    def check_in_order(self, out, expected):
        at = [out.find("\n" + e) if i else out.find(e) for i, e in enumerate(expected)]
        self.assertTrue(all(a >= 0 for a in at), (expected, at, out))
        self.assertEqual(at, sorted(at), out)

    def test_comes_up_ends_everything_on_sigint_and_keeps_the_device_table(self):
        run = self.start()
        self.wait_ready(run)
        self.assertIsNotNone(run.value("run: hubrion: page "), run.output())
        out = run.output()
        # Each part's ready line, in the order they come up.
        expected = ["run: desktop: ", "run: robot stand-in: ready http=",
                    "run: robot stand-in: the status report answers",
                    "run: device table written ", "run: settings: ", "run: logs: ",
                    "run: hubrion: start-up barrier complete",
                    "run: skype client stand-in (hubrobot): ready control-port=",
                    "run: hubrion: attached to the Skype client stand-in (hubrobot)",
                    "run: job-server stand-in: ready peer=hubrion ",
                    "run: the Skype detection wizard waits in Hubrion's page: Next, tick Skip "
                    "This Step, Next, then Finish at SUCCESS!", "run: ready",
                    "run: hubrion: page http://"]
        self.check_in_order(out, expected)
        self.assertIn("\nrun: first-run wizards marked completed\n", out)
        # Without --client: neither Remlink nor the remote user's client.
        self.assertNotIn("run: remlink", out)
        self.assertNotIn("(hubpilot)", out)
        # The terminal has the run's own lines only; Hubrion's log goes to its file.
        self.assertEqual([l for l in run.output().split("\n") if not l.startswith("run: ")],
                         [], out)
        settings = run.value("run: settings: ")
        logs = run.value("run: logs: ")
        self.assertTrue(settings.startswith(self.root + "/"), settings)
        self.assertTrue(os.path.isdir(settings), settings)
        self.assertIn(b"(TfrmMainHubrion.OnGlobalInitComplete) 1.",
                      read(os.path.join(logs, "hubrion.log")))
        # The account wizard was marked completed: the page waits on the detection wizard.
        self.assertIn(b"(first-run chain) Completed before, skipped: "
                      b"TfrmWizardSkypeAccountConfig_", read(os.path.join(logs, "hubrion.log")))

        self.check_page(run, "hubrion", logs)

        # The device table points at the robot stand-in; the file is its owner's only.
        rovio = run.value("run: robot stand-in: ready ")
        http = [w for w in rovio.split() if w.startswith("http=")][0][5:]
        table = self.device_table(settings)
        self.assertIn(b"\nrovio,127.0.0.1," + http.encode() + b",", read(table))
        self.assertEqual(os.stat(table).st_mode & 0o777, 0o600)

        # One process group, the run's own, with every part in it; nothing listens but on
        # 127.0.0.1.
        pgid = run.proc.pid
        self.assertEqual(os.getpgid(run.proc.pid), pgid)
        members = group_members(pgid)
        self.assertGreaterEqual(len(members), 6, members)
        found = listeners(members)
        self.assertTrue(found)
        for pid, address in found:
            self.assertTrue(address.startswith("0100007F:"), (pid, address))

        kept = read(table)
        self.stop(run)

        again = self.start()
        self.wait_ready(again)
        self.assertIn("run: device table kept " + table, again.output())
        self.assertEqual(read(table), kept)
        self.assertEqual(again.value("run: settings: "), settings)
        self.stop(again)

    def test_client_comes_up_with_remlink_listing_the_server_and_ends_all_on_sigint(self):
        run = self.start("--client")
        self.wait_ready(run)
        out = run.output()
        # The tables first (the programs load them at start), then the server's parts, then
        # the remote user's client and Remlink.
        # The two pages' addresses come last, after the ready line.
        self.assertIsNotNone(run.value("run: remlink: page "), run.output())
        out = run.output()
        self.check_in_order(out, [
            "run: desktop: ", "run: robot stand-in: ready http=", "run: device table written ",
            "run: settings: ", "run: logs: ", "run: telepresence user added hubpilot",
            "run: remlink settings: ", "run: remote server added hubrobot",
            "run: hubrion: start-up barrier complete",
            "run: skype client stand-in (hubrobot): ready control-port=",
            "run: hubrion: attached to the Skype client stand-in (hubrobot)",
            "run: job-server stand-in: ready peer=hubrion ",
            "run: skype client stand-in (hubpilot): ready control-port=",
            "run: skype: hubrobot and hubpilot are each other's contacts",
            "run: remlink: start chain at its first-run wizards",
            "run: remlink: attached to the Skype client stand-in (hubpilot)",
            "run: remlink: its server list holds hubrobot",
            "run: the Skype detection wizard waits in each program's page",
            "run: ready: Hubrion and Remlink run",
            "run: hubrion: page http://", "run: remlink: page http://"])
        self.assertEqual(out.split("\n")[-2:], ["run: hubrion: page " + run.value(
            "run: hubrion: page "), "run: remlink: page " + run.value("run: remlink: page ")])
        # A quiet terminal: the run's own lines only, few of them before it is ready.
        self.assertLessEqual(len(run.before("run: ready")), 25, out)
        self.assertEqual([l for l in out.split("\n") if not l.startswith("run: ")], [], out)
        settings = run.value("run: settings: ")
        client = run.value("run: remlink settings: ")
        logs = run.value("run: logs: ")
        # Remlink's settings are its own, apart from Hubrion's.
        self.assertTrue(client.startswith(os.path.join(self.root, "client") + "/"), client)
        self.assertFalse(client.startswith(settings), client)
        # Remlink's log goes to its file, not to the terminal.
        remlink_log = read(os.path.join(logs, "remlink.log"))
        self.assertIn(b"(TfrmMain.WMAppStartup) 3. Client datasets opened.", remlink_log)
        self.assertNotIn("(TfrmMain.WMAppStartup) 3.", out)
        hubrion_url = self.check_page(run, "hubrion", logs)
        remlink_url = self.check_page(run, "remlink", logs)
        self.assertNotEqual(urllib.parse.urlsplit(hubrion_url).port,
                            urllib.parse.urlsplit(remlink_url).port)

        # The user is a telepresence user of the server, the server in Remlink's list: each in
        # the field cipher, never in the clear, in a file of its owner's only.
        users = os.path.join(settings, "data", "csv", "telepresence-users.csv")
        servers = os.path.join(client, "data", "csv", "remote-server-list.csv")
        # (The cipher text is of the installation's own random key: any bytes.)
        self.assertTrue(read(users).startswith(b"USER_NAME,IS_ADMIN\r\n"), read(users))
        self.assertNotIn(b"hubpilot", read(users).lower())
        self.assertTrue(read(servers).startswith(b"REMOTE_SERVER_NAME,DATE_ACCESS_GRANTED\r\n"),
                        read(servers))
        self.assertNotIn(b"hubrobot", read(servers).lower())
        self.assertEqual(os.stat(users).st_mode & 0o777, 0o600)

        pgid = run.proc.pid
        members = group_members(pgid)
        self.assertGreaterEqual(len(members), 8, members)
        for pid, address in listeners(members):
            self.assertTrue(address.startswith("0100007F:"), (pid, address))
        # No password on any command line (every local user reads them): the robot stand-in's
        # (the settings root's own, in a file of its owner's only) neither.
        standin = read(os.path.join(self.root, "robot-standin"))
        self.assertEqual(os.stat(os.path.join(self.root, "robot-standin")).st_mode & 0o777, 0o600)
        password = [w for w in standin.split() if w.startswith(b"password=")][0][9:]
        self.assertRegex(password, b"^[0-9a-f]{32}$")
        for pid, args in command_lines(members).items():
            for arg in args:
                self.assertNotIn(password, arg, (pid, args))
                self.assertNotIn(b"password", arg.lower(), (pid, args))

        kept = (read(users), read(servers))
        # A call with the robot's camera streamed, then a clean end: the run leaves nothing in
        # /dev/shm.
        desktop = run.value("run: desktop: ")
        if self.call_and_hang_up(run):
            self.assertNotEqual(shared_objects_of(desktop), [])  # the camera's frame buffer
        self.stop(run)
        self.assertEqual(shared_objects_of(desktop), [])
        # Remlink was closed first, not killed: its own shut-down ran and it ended with 0.
        out = run.output()
        self.assertLess(out.index("run: remlink ended (exit code 0)"),
                        out.index("run: hubrion ended (exit code 0)"), out)
        self.assertIn(b"(TfrmMain.shutDownForm) Shutting down.",
                      read(os.path.join(logs, "remlink.log")))

        again = self.start("--client")
        self.wait_ready(again)
        self.assertIn("run: telepresence user kept hubpilot", again.output())
        self.assertIn("run: remote server kept hubrobot", again.output())
        self.assertIn("run: remlink: its server list holds hubrobot", again.output())
        self.assertEqual((read(users), read(servers)), kept)
        self.stop(again)

    def test_the_remote_user_wears_the_headset_stand_in_and_drives_by_it_when_asked(self):
        # The page's driving as the browser test does it (a person's Connect! in a real browser).
        sys.path.insert(0, os.path.join(ROOT, "tests", "webui"))
        import browser_test
        import devtools
        if not devtools.find_chromium():
            self.skipTest("chromium is not installed (scripts/setup installs it)")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        run = RunProcess(self.root, "--client", "--headset", env=env)
        self.runs.append(run)
        self.wait_ready(run)
        browser_test.finish_first_runs(run)
        line = run.value("run: remlink: the remote user wears the headset stand-in (")
        self.assertIsNotNone(line, run.output())
        headset = line.rsplit("its journal: ", 1)[1]
        self.assertIsNotNone(run.value("run: remlink: headset user profile written "),
                             run.output())
        robot = browser_test.Journal(int(browser_test.RUN.field(
            run.value("run: robot stand-in: ready "), "control")))
        remlink_log = os.path.join(self.root, "log", "remlink.log")

        def headset_line(text, seconds=60):
            """The headset stand-in's journal, once it holds text (read as it grows)."""
            end = time.monotonic() + seconds
            while True:
                journal = read(headset) if os.path.exists(headset) else b""
                if text in journal or time.monotonic() > end:
                    return journal
                time.sleep(0.1)

        # The driving screen puts the headset on once the client is up; the user's profile
        # (the push trained) is loaded, and the wearer waits for the connection.
        for text in (b"EE_EngineConnect() = 0", b"EE_LoadUserProfile(0, ",
                     b"script: waiting for EE_CognitivSetActivationLevel"):
            self.assertIn(text, headset_line(text))

        browser = devtools.Browser()
        self.addCleanup(browser.close)
        rem = browser.page()
        browser_test.open_form(rem, run.value("run: remlink: page "), "frmRemlinkTrueMain")
        shown = browser_test.BrowserTest.shown
        rem.click("[data-tab=tabMiniNavigator]")
        self.assertTrue(rem.wait_until(
            shown("[data-name=cmdConnect]") + " && Array.from(document.querySelectorAll("
            "'[data-name=lstServerNames] option')).some(o => o.textContent === 'hubrobot')", 60),
            browser_test.BrowserTest.describe(rem))
        start = len(robot.lines())
        browser_test.BrowserTest.connect(self, rem)
        session_log = lambda: browser_test.BrowserTest.session_log(self, rem)
        self.assertTrue(rem.wait_until(shown("[data-tab=tabNavigate]"), 90), session_log())

        # The connect's last steps clear the active actions and set the sensitivities; the
        # profile's trained push is made active again; then the wearer blinks into COMMAND MODE
        # and drives.
        for text in (b"script: EE_CognitivSetActivationLevel came",
                     b"EE_CognitivSetActiveActions(0, 2) = 0"):
            self.assertIn(text, headset_line(text))
        self.assertIn(b"EE_CognitivSetActiveActions(0, 2) = 0",
                      read(headset).split(b"EE_CognitivSetActiveActions(0, 0) = 0")[-1])
        # The push drives the robot forward, the head shake turns it (a nudge, left or right at
        # speed 9), and the next push, the shake having turned the driving backward, drives it
        # back.
        for name, requests in (("forward", [browser_test.MOVE_FORWARD]),
                               ("round", ["action=18&drive=5&speed=9",
                                          "action=18&drive=6&speed=9"]),
                               ("backward", ["action=18&drive=2&"])):
            at, lines = robot.wait_for(lambda l: any(r in l for r in requests), 90, start)
            self.assertIsNotNone(at, "the robot was not driven %s (%s):\n%s\n%s\n"
                                 "--- the headset's journal, its end ---\n%s" % (
                                     name, requests, "\n".join(lines[start:]), session_log(),
                                     b"\n".join(read(headset).split(b"\n")[-80:]).decode(
                                         "cp1252", "replace")))
        # Every sound played was there; nothing went wrong on the way.
        self.assertEqual(rem.evaluate(
            "(e => e ? e.value : null)(document.querySelector('[data-name=memoErrors]'))"), "",
            session_log())
        log = read(remlink_log)
        self.assertNotIn(b"The sound file does not exist", log)
        self.assertIn(b"(playSoundFX) Playing: ", log)
        self.assertIn(b"headshake_no_1.wav", log)
        self.assertIn(b"blinking_on_1.wav", log)
        browser.close()
        self.stop(run)

    def start_robot(self, user, password):
        """A robot of the test's own, on a port and login the run does not choose (the password
        in the stand-in's environment); the process and its ready line's fields."""
        robot = subprocess.Popen([os.path.join(BUILD, "hub-rovio-standin"), "--user=" + user],
                                 stdout=subprocess.PIPE, stdin=subprocess.DEVNULL,
                                 env=dict(os.environb, ROVIO_STANDIN_PASSWORD=password))
        self.addCleanup(lambda: (robot.kill(), robot.wait(), robot.stdout.close()))
        ready = robot.stdout.readline().decode()
        self.assertTrue(ready.startswith("ready "), ready)
        return robot, dict(w.split("=") for w in ready.split()[1:])

    def test_drives_the_robot_it_is_given_for_that_run_only(self):
        # The password is 8-bit (Windows-1252), as the system's texts are.
        password = b"s\xe9same"
        robot, words = self.start_robot("pilot", password)
        secrets = tempfile.mkdtemp(prefix="hubrion-run-test-secret-")
        self.addCleanup(shutil.rmtree, secrets, True)
        password_file = owner_only_file(secrets, "robot-password", password + b"\n")
        address = "127.0.0.1:" + words["http"]
        run = self.start("--robot=" + address, "--robot-user=pilot",
                         "--robot-password-file=" + password_file,
                         "--robot-rtsp-port=" + words["rtsp"])
        self.wait_ready(run)
        out = run.output()
        self.assertNotIn("run: robot stand-in:", out)
        # The robot was asked for its status report with the login before the run was ready.
        self.check_in_order(out, ["run: robot %s; device table written " % address,
                                  "run: robot %s answers" % address,
                                  "run: ready"])
        self.assertNotIn("warning", out)
        settings = run.value("run: settings: ")
        table = self.device_table(settings)
        self.assertIn(b"\nrovio,127.0.0.1," + words["http"].encode() + b",", read(table))
        # The robot's RTSP port goes in too: the server's microphone stream connects there.
        self.assertTrue(read(table).rstrip().endswith(b"," + words["rtsp"].encode()), read(table))
        # No password on a command line.
        for pid, args in command_lines(group_members(run.proc.pid)).items():
            for arg in args:
                self.assertNotIn(password, arg, (pid, args))
        # SIGTERM to the run alone, as a service manager stops it.
        self.stop(run, sig=signal.SIGTERM, group=False)
        self.assertIsNone(robot.poll())  # not the run's to stop
        # The table holds that login, byte for byte: setting it again keeps the file.
        env = dict(os.environb, PLAT_APPDATA=os.path.join(self.root, "appdata"),
                   PLAT_COMMON_APPDATA=os.path.join(self.root, "common"),
                   PLAT_DESKTOP=os.path.join(self.root, "desktop"),
                   HUBRION_RUN_ROBOT_PASSWORD=password)
        same = subprocess.run(
            [os.path.join(BUILD, "hubrion-run-helper"), "device-table", "set",
             "--host=127.0.0.1", "--port=" + words["http"], "--rtsp-port=" + words["rtsp"],
             "--user=pilot"], env=env, capture_output=True)
        self.assertTrue(same.stdout.startswith(b"kept "), same.stdout + same.stderr)

        # The robot was this run's only: the next run drives the robot stand-in again.
        again = self.start()
        self.wait_ready(again)
        rovio = again.value("run: robot stand-in: ready ")
        self.assertIsNotNone(rovio, again.output())
        http = [w for w in rovio.split() if w.startswith("http=")][0][5:]
        self.assertIn("run: device table written " + table, again.output())
        self.assertIn(b"\nrovio,127.0.0.1," + http.encode() + b",", read(table))
        self.stop(again)

    def test_a_robot_that_does_not_answer_is_warned_of_before_ready(self):
        secrets = tempfile.mkdtemp(prefix="hubrion-run-test-secret-")
        self.addCleanup(shutil.rmtree, secrets, True)
        password_file = owner_only_file(secrets, "robot-password", b"pw")
        run = self.start("--robot=127.0.0.1:1", "--robot-user=admin",
                         "--robot-password-file=" + password_file)
        self.wait_ready(run)
        warning = [l for l in run.before("run: ready") if l.startswith("run: warning: ")]
        self.assertEqual(warning, ["run: warning: the robot at 127.0.0.1:1 cannot be reached "
                                   "(Connection refused): Remlink's Connect! will fail until it "
                                   "answers"], run.output())
        self.stop(run)
        # The next run without --robot drives the robot stand-in again, on ports of its own.
        again = self.start()
        self.wait_ready(again)
        rovio = again.value("run: robot stand-in: ready ")
        self.assertIsNotNone(rovio, again.output())
        http = [w for w in rovio.split() if w.startswith("http=")][0][5:]
        self.assertNotEqual(http, "1")
        table = self.device_table(again.value("run: settings: "))
        self.assertIn(b"\nrovio,127.0.0.1," + http.encode() + b",", read(table))
        self.assertNotIn("warning", again.output())
        self.stop(again)
        # A robot that refuses the login is told so.
        robot, words = self.start_robot("pilot", b"other")
        run = self.start("--robot=127.0.0.1:" + words["http"], "--robot-user=pilot",
                         "--robot-password-file=" + password_file)
        self.wait_ready(run)
        self.assertIn("run: warning: the robot at 127.0.0.1:%s cannot be reached (it refuses "
                      "the login of pilot)" % words["http"], run.output())
        self.stop(run)

    def test_in_a_terminal_the_robots_password_is_asked_for(self):
        robot, words = self.start_robot("pilot", b"pw\xe9")
        master, slave = os.openpty()
        self.addCleanup(os.close, master)

        def terminal():
            # The terminal is the run's own, as a shell in it starts the run.
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        run = RunProcess(self.root, "--robot=127.0.0.1:" + words["http"], "--robot-user=pilot",
                         stdin=slave, preexec_fn=terminal,
                         env=dict(os.environ, LC_ALL="C.UTF-8"))
        self.runs.append(run)
        os.close(slave)
        asked = b""
        end = time.monotonic() + 30
        while b"password" not in asked and time.monotonic() < end:
            asked += os.read(master, 4096)
        self.assertIn(b"run: the password of pilot on the robot at 127.0.0.1:%s: " %
                      words["http"].encode(), asked)
        # Typed in the terminal's encoding, stored in the system's 8-bit one.
        os.write(master, "pw\u00e9\n".encode("utf-8"))
        self.assertIsNotNone(run.wait_for("run: ready"), run.output_and_log())
        self.assertIn("run: robot 127.0.0.1:%s answers" % words["http"], run.output())
        self.assertEqual(run.interrupt(), 0, run.output_and_log())

    def test_a_robot_saved_on_purpose_is_driven_until_forgotten(self):
        robot, words = self.start_robot("pilot", b"pw")
        secrets = tempfile.mkdtemp(prefix="hubrion-run-test-secret-")
        self.addCleanup(shutil.rmtree, secrets, True)
        password_file = owner_only_file(secrets, "robot-password", b"pw")
        address = "127.0.0.1:" + words["http"]
        run = self.start("--robot=" + address, "--robot-user=pilot",
                         "--robot-password-file=" + password_file, "--save-robot")
        self.wait_ready(run)
        self.assertIn("run: robot %s saved: later runs without --robot drive it" % address,
                      run.output())
        self.stop(run)
        saved = os.path.join(self.root, "saved-robot.csv")
        self.assertEqual(os.stat(saved).st_mode & 0o777, 0o600)
        table = self.device_table(run.value("run: settings: "))
        kept = read(table)
        self.assertEqual(read(saved), kept)

        # A robot named once, then the saved one again.
        other = self.start("--robot=127.0.0.1:1", "--robot-user=pilot",
                           "--robot-password-file=" + password_file)
        self.wait_ready(other)
        self.stop(other)
        self.assertNotEqual(read(table), kept)
        again = self.start()
        self.wait_ready(again)
        out = again.output()
        self.assertNotIn("run: robot stand-in:", out)
        self.assertIn("run: robot %s, saved with --save-robot" % address, out)
        self.assertIn("run: robot %s answers" % address, out)
        self.assertEqual(read(table), kept)
        self.stop(again)

        # --save-robot alone forgets it: the stand-in from then on.
        forget = self.start("--save-robot")
        self.wait_ready(forget)
        self.assertIn("run: the saved robot is forgotten", forget.output())
        self.assertIsNotNone(forget.value("run: robot stand-in: ready "), forget.output())
        self.stop(forget)
        self.assertFalse(os.path.exists(saved))

    def test_one_run_per_settings_root(self):
        # A root held by a run (here: the test, as a run holds it) is refused at once, and
        # nothing in it is touched.
        lock = os.open(os.path.join(self.root, "run.lock"), os.O_RDWR | os.O_CREAT, 0o600)
        fcntl.flock(lock, fcntl.LOCK_EX)
        os.write(lock, b"%d\n" % os.getpid())
        began = time.monotonic()
        refused = subprocess.run([sys.executable, RUN, "--settings=" + self.root, "--no-build",
                                  "--build=" + BUILD], capture_output=True, text=True, timeout=30)
        self.assertLess(time.monotonic() - began, 2)
        self.assertEqual(refused.returncode, 1)
        self.assertEqual(refused.stdout + refused.stderr,
                         "run: the settings root %s is in use by the run of process %d; stop it "
                         "first or give --settings=DIR\n" % (self.root, os.getpid()))
        self.assertEqual(os.listdir(self.root), ["run.lock"])
        # The lock of a run that died (the file left, its lock gone with the process) is
        # taken over.
        os.close(lock)
        run = self.start()
        self.wait_ready(run)
        self.assertEqual(read(os.path.join(self.root, "run.lock")), b"%d\n" % run.proc.pid)
        self.stop(run)

    def test_failures_are_one_line_naming_what_to_do(self):
        blocker = os.path.join(self.root, "a-file")
        open(blocker, "w").close()
        broken = os.path.join(self.root, "broken-build")
        os.makedirs(broken)
        # A build folder cmake cannot build in.
        with open(os.path.join(broken, "CMakeCache.txt"), "w") as f:
            f.write("not a cache\n")
        settings = os.path.join(self.root, "settings")
        cases = [
            (["--settings=" + os.path.join(blocker, "root"), "--no-build"],
             "run: error: the settings root %s cannot be written (Not a directory); give "
             "--settings=DIR with a folder you may write, or make it yours" %
             os.path.join(blocker, "root")),
            (["--settings=" + settings, "--build=" + broken],
             "run: error: the build failed; see %s/log/build.log" % settings),
            (["--settings=" + settings, "--build=" + broken, "--no-build"],
             "run: error: hub-desktop-broker is not built (build folder %s): run without "
             "--no-build" % broken),
        ]
        for argv, last in cases:
            r = subprocess.run([sys.executable, RUN] + argv, capture_output=True, text=True,
                               stdin=subprocess.DEVNULL, timeout=120)
            self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
            self.assertEqual(r.stderr, "", argv)
            self.assertIn(last, r.stdout.split("\n"), r.stdout)
            self.assertNotIn("Traceback", r.stdout)

    def test_helper_keeps_remlinks_servers_and_the_servers_users_as_the_programs_do(self):
        # Each table through its program's own dataset manager, on a root of the test's own:
        # a name is one whatever its letter case, kept when there, 8-bit names as they are.
        env = dict(os.environ, PLAT_APPDATA=os.path.join(self.root, "appdata"),
                   PLAT_COMMON_APPDATA=os.path.join(self.root, "common"),
                   PLAT_DESKTOP=os.path.join(self.root, "desktop"))
        helper = os.path.join(BUILD, "hubrion-run-helper")

        def call(*words):
            r = subprocess.run([helper] + list(words), env=env, capture_output=True)
            return r.returncode, r.stdout, r.stderr

        cases = [
            (["remote-server", "list"], 0, b""),
            (["remote-server", "add", "HubRobot"], 0, b"added hubrobot\n"),
            (["remote-server", "add", " hubrobot "], 0, b"kept hubrobot\n"),
            (["remote-server", "add", b"B\xd6rje"], 0, b"added b\xf6rje\n"),
            (["remote-server", "list"], 0, b"hubrobot\nb\xf6rje\n"),
            (["remote-server", "add", " "], 2, b""),
            (["remote-server", "remove", "hubrobot"], 2, b""),
            (["telepresence-user", "add", "HubPilot"], 0, b"added hubpilot\n"),
            (["telepresence-user", "add", "hubpilot"], 0, b"kept hubpilot\n"),
            (["settings-folder", "remlink", "more"], 2, b""),
        ]
        for words, code, out in cases:
            got = call(*words)
            self.assertEqual(got[:2], (code, out), (words, got))
        # Remlink's settings folder and Hubrion's are apart; neither table holds a name in
        # the clear.
        remlink = call("settings-folder", "remlink")[1].strip().decode()
        hubrion = call("settings-folder")[1].strip().decode()
        self.assertTrue(remlink.endswith("/remlink/"), remlink)
        self.assertTrue(hubrion.endswith("/hubrion/"), hubrion)
        servers = read(os.path.join(remlink, "data", "csv", "remote-server-list.csv")).lower()
        users = read(os.path.join(hubrion, "data", "csv", "telepresence-users.csv")).lower()
        for name in (b"hubrobot", b"b\xf6rje"):
            self.assertNotIn(name, servers)
        self.assertNotIn(b"hubpilot", users)

        # The headset profile: put in Remlink's profiles folder and named the one to load; a
        # profile there, and a choice the user made, are kept.
        mine = owner_only_file(self.root, "mine.emu", b"HEADSET-STANDIN-PROFILE 1\ntrained=2\n")
        profile = os.path.join(remlink, "data", "emotiv", "profiles", "demo.emu")
        ini = os.path.join(remlink, "remlink.ini")
        for words, code, out in [
                (["headset-profile", "demo", mine], 0, b"written " + profile.encode() + b"\n"),
                (["headset-profile", "demo", "/nowhere"], 0, b"kept " + profile.encode() + b"\n"),
                (["headset-profile", "../demo", mine], 2, b""),
                (["headset-profile", "other", "/nowhere"], 1, b"")]:
            got = call(*words)
            self.assertEqual(got[:2], (code, out), (words, got))
        self.assertEqual(read(profile), read(mine))
        settings = read(ini)
        self.assertIn(b"EMOTIV_PROFILE_LAST=demo", settings)
        with open(ini, "wb") as f:
            f.write(settings.replace(b"=demo", b"=chosen"))
        call("headset-profile", "demo", mine)
        self.assertIn(b"EMOTIV_PROFILE_LAST=chosen", read(ini))

    def test_helper_chooses_hubrions_movie_compressors_once(self):
        # --record: the compressors the start command needs, chosen as the options wizard files
        # them, with their options files; a choice already made is kept.
        env = dict(os.environ, PLAT_APPDATA=os.path.join(self.root, "appdata"),
                   PLAT_COMMON_APPDATA=os.path.join(self.root, "common"),
                   PLAT_DESKTOP=os.path.join(self.root, "desktop"))
        helper = os.path.join(BUILD, "hubrion-run-helper")

        def call(*words):
            r = subprocess.run([helper] + list(words), env=env, capture_output=True)
            return r.returncode, r.stdout.decode(), r.stderr

        hubrion = call("settings-folder")[1].strip()
        audio = os.path.join(hubrion, "compressor", "fake.opt")
        video = os.path.join(hubrion, "compressor", "MJPG.opt")
        self.assertEqual(call("movie-compressors")[:2], (0, "written %s %s\n" % (audio, video)))
        self.assertEqual(len(read(video)), 44)  # the record, no format or parameter block
        settings = read(os.path.join(hubrion, "hubrion.ini"))
        self.assertIn(b"VFW_AUDIO_COMPRESSOR=fake", settings)
        self.assertIn(b"VFW_VIDEO_COMPRESSOR=MJPG", settings)
        self.assertEqual(call("movie-compressors")[:2], (0, "kept %s %s\n" % (audio, video)))
        self.assertEqual(call("movie-compressors", "more")[0], 2)

    def test_ctrl_c_inside_the_stop_events_own_wait_still_stops_the_run(self):
        # The signal may come while the main thread is inside the stop event's wait, holding its
        # lock: a handler that set the event there would wait for that lock for ever.
        probe = textwrap.dedent("""
            import importlib.machinery, os, signal, sys, threading, time, types
            loader = importlib.machinery.SourceFileLoader("scripts_run", sys.argv[1])
            run = types.ModuleType(loader.name)
            run.__file__ = sys.argv[1]
            loader.exec_module(run)
            stopping = threading.Event()
            run.install_stop_signals(stopping)
            with stopping._cond:
                os.kill(os.getpid(), signal.SIGINT)
                time.sleep(0.2)
            print("stopped" if stopping.wait(30) else "not stopped", flush=True)
        """)
        r = subprocess.run([sys.executable, "-c", probe, RUN], capture_output=True, text=True,
                           timeout=60)
        self.assertEqual((r.returncode, r.stdout.strip()), (0, "stopped"), r.stderr)

    def test_help_and_usage_errors_start_nothing(self):
        h = subprocess.run([sys.executable, RUN, "--help"], capture_output=True, text=True)
        self.assertEqual(h.returncode, 0)
        for option in ("--settings", "--build", "--no-build", "--robot", "--robot-user",
                       "--robot-password-file", "--robot-rtsp-port", "--save-robot", "--account",
                       "--client", "--client-account", "--headset"):
            self.assertIn(option, h.stdout)
        # A password never stands on the command line: the old option is unknown, and a run
        # with no terminal to ask in wants the file.
        for bad in (["--robot=nohost"], ["--robot=127.0.0.1:80"], ["--robot-user=a"],
                    ["--robot=127.0.0.1:80", "--robot-user=a", "--robot-password=x"],
                    ["--robot=127.0.0.1:80", "--robot-user=a"],
                    ["--client-account=pilot"], ["--client", "--client-account=HubRobot"],
                    ["--headset"]):
            r = subprocess.run([sys.executable, RUN, "--settings=" + self.root, "--no-build"] +
                               bad, capture_output=True, text=True, stdin=subprocess.DEVNULL)
            self.assertEqual(r.returncode, 2, bad)
            self.assertEqual(os.listdir(self.root), [], bad)


if __name__ == "__main__":
    for arg in list(sys.argv[1:]):
        if arg.startswith("--build="):
            BUILD = os.path.abspath(arg[len("--build="):])
            sys.argv.remove(arg)
    unittest.main()
