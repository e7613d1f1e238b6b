#!/usr/bin/env python3
"""What a new user meets: this checkout's commit cloned into a new folder, `scripts/run --client`
run there as README.md says, with a new HOME (the compiler cache is the only thing shared, so a
warm cache makes the build quick): it builds, prints both pages' addresses last, a second run
on the same settings root is refused at once and touches nothing of the first, a drive through
Remlink's page (a headless chromium, as the browser test drives it) reaches the robot stand-in,
and Ctrl-C ends everything the run started.

    fresh_clone_test.py
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "webui"))

import browser_test  # noqa: E402  (the page's driving: opening, Connect!, the robot's journal)
import devtools  # noqa: E402
import run_test  # noqa: E402  (scripts/run as a process)


def compiler_cache():
    """The compiler cache's folder as this user's ccache finds it (None without ccache)."""
    if shutil.which("ccache") is None:
        return None
    r = subprocess.run(["ccache", "-k", "cache_dir"], capture_output=True, text=True)
    return r.stdout.strip() or None


def processes_under(folder):
    """The processes whose program lies in the folder."""
    found = []
    for name in os.listdir("/proc"):
        if name.isdigit():
            try:
                if os.readlink("/proc/%s/exe" % name).startswith(folder + "/"):
                    found.append(int(name))
            except OSError:
                continue
    return found


class FreshClone(unittest.TestCase):
    # The browser test's steps on the driving screen, on this test's run.
    describe = staticmethod(browser_test.BrowserTest.describe)
    shown = staticmethod(browser_test.BrowserTest.shown)
    open_page = browser_test.BrowserTest.open_page
    connect = browser_test.BrowserTest.connect
    session_log = browser_test.BrowserTest.session_log

    def setUp(self):
        if not devtools.find_chromium():
            self.skipTest("chromium is not installed (scripts/setup installs it)")
        self.folder = tempfile.mkdtemp(prefix="hubrion-fresh-clone-")
        self.clone = os.path.join(self.folder, "clone")
        self.home = os.path.join(self.folder, "home")
        os.makedirs(self.home)
        os.makedirs(os.path.join(self.folder, "tmp"))
        self.runs = []
        self.browser = None

    def tearDown(self):
        if self.browser:
            self.browser.close()
        for run in self.runs:
            if run.proc.poll() is None:
                run.kill_group()
        shutil.rmtree(self.folder, ignore_errors=True)

    def user_environment(self):
        """A new user's: a HOME of its own and nothing of this checkout's or its tests'; the
        compiler cache as it is."""
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("PLAT_", "HUB_", "XDG_", "CCACHE_", "HEADSET_STANDIN_"))
               and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        cache = compiler_cache()
        if cache:
            env["CCACHE_DIR"] = cache
        env.update({"HOME": self.home, "TMPDIR": os.path.join(self.folder, "tmp"),
                    "HUB_JOBS": os.environ.get("HUB_JOBS", "4")})
        return env

    def start(self, env):
        run = run_test.RunProcess(None, "--client", run=os.path.join(self.clone, "scripts", "run"),
                                  build=[], env=env)
        self.runs.append(run)
        return run

    def test_the_readmes_command_builds_runs_drives_and_ends_everything(self):
        subprocess.run(["git", "clone", "-q", ROOT, self.clone], check=True)
        env = self.user_environment()
        run = self.start(env)
        self.assertIsNotNone(run.wait_for("run: ready", 1380), run.output())
        out = run.output()
        # It built in the clone's build folder, told where its log is, and ran that build.
        self.assertIn("run: configuring and building in %s/build " % self.clone, out)
        self.assertTrue(os.path.exists(os.path.join(self.clone, "build", "hubrion")))
        root = os.path.join(self.home, ".local", "state", "hubrion-run")
        self.assertTrue(run.value("run: settings: ").startswith(root + "/"), out)
        # The pages' addresses last, as they are.
        hubrion_url = run.value("run: hubrion: page ")
        remlink_url = run.value("run: remlink: page ")
        for url in (hubrion_url, remlink_url):
            self.assertTrue(url and url.startswith("http://127.0.0.1:"), run.output())
        self.assertEqual(run.output().split("\n")[-2:], ["run: hubrion: page " + hubrion_url,
                                                         "run: remlink: page " + remlink_url])
        self.assertLessEqual(len(run.before("run: ready")), 25, out)

        # A second run on the same root: refused at once, the first one's parts untouched.
        members = sorted(run_test.group_members(run.proc.pid))
        lines = len(run.output().split("\n"))
        began = time.monotonic()
        second = self.start(env)
        self.assertEqual(second.proc.wait(30), 1)
        self.assertLess(time.monotonic() - began, 2)
        second.reader.join(10)
        self.assertEqual(second.output(), "run: the settings root %s is in use by the run of "
                         "process %d; stop it first or give --settings=DIR" %
                         (root, run.proc.pid))
        self.assertEqual(sorted(run_test.group_members(run.proc.pid)), members)
        self.assertEqual(len(run.output().split("\n")), lines, run.output())
        # The person's part of each program's first run, in its page.
        browser_test.finish_first_runs(run)

        # The first run's page drives its robot: Move Forward held reaches the robot stand-in.
        journal = browser_test.Journal(int(browser_test.RUN.field(
            run.value("run: robot stand-in: ready "), "control")))
        self.browser = devtools.Browser()
        rem = self.browser.page()
        self.open_page(rem, remlink_url, "frmRemlinkTrueMain")
        rem.click("[data-tab=tabMiniNavigator]")
        self.assertTrue(rem.wait_until(
            self.shown("[data-name=cmdConnect]") + " && Array.from(document.querySelectorAll("
            "'[data-name=lstServerNames] option')).some(o => o.textContent === 'hubrobot')", 60),
            "the driving screen does not show the server:\n" + self.describe(rem))
        self.connect(rem)
        self.assertTrue(rem.wait_until(self.shown("[data-tab=tabNavigate]"), 90),
                        "the session did not connect the robot:\n" + self.session_log(rem))
        rem.click("[data-tab=tabNavigate]")
        self.assertTrue(rem.wait_until(self.shown("[data-name=cmdUpButton]"), 30))
        start = len(journal.lines())
        held = rem.press("[data-name=cmdUpButton]")
        try:
            at, got = journal.wait_for(lambda l: browser_test.MOVE_FORWARD in l, 60, start)
            self.assertIsNotNone(at, "no move_forward reached the robot:\n" +
                                 "\n".join(got[start:]))
        finally:
            rem.release(held)
        self.browser.close()
        self.browser = None

        # Ctrl-C in its terminal: everything it started ends, nothing of the clone runs on.
        pgid = run.proc.pid
        self.assertEqual(run.interrupt(), 0, run.output())
        self.assertIn("run: stopped", run.output())
        self.assertEqual(run_test.group_members(pgid), [])
        self.assertEqual(processes_under(self.clone), [])


if __name__ == "__main__":
    unittest.main()
