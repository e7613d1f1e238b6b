#!/usr/bin/env python3
"""The log files of scripts/run: the folder and each log the user's alone from their creation,
and a program's log capped by size with a count of old files kept (--log-max-bytes, --log-keep,
their defaults)."""
import os
import stat
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import run_test  # noqa: E402  (its loader of scripts/run)

run = run_test.load_run_script()


def mode(path):
    return stat.S_IMODE(os.stat(path).st_mode)


class RunLogs(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.old_umask = os.umask(0o022)  # as a user's shell has it

    def tearDown(self):
        os.umask(self.old_umask)
        self.tmp.cleanup()

    def test_the_folder_and_the_logs_are_the_users_alone_from_their_creation(self):
        logs = os.path.join(self.dir, "root", "log")
        run.owner_only_folder(logs)
        self.assertEqual(mode(logs), 0o700)
        os.chmod(logs, 0o755)  # a folder an older run made
        run.owner_only_folder(logs)
        self.assertEqual(mode(logs), 0o700)
        standin = os.path.join(logs, "skype-standin-hubrobot.log")
        run.owner_only_file(standin)
        self.assertEqual(mode(standin), 0o600)
        with open(standin, "a") as f:  # the stand-in appends: the rights stay
            f.write("line\n")
        self.assertEqual(mode(standin), 0o600)
        log = run.CappedLog(os.path.join(logs, "hubrion.log"), 100, 2)
        log.write(b"x" * 150)
        log.write(b"y" * 10)  # past the cap: hubrion.log.1 made
        log.close()
        for name in ("hubrion.log", "hubrion.log.1"):
            self.assertEqual(mode(os.path.join(logs, name)), 0o600, name)

    def test_a_log_is_capped_and_keeps_its_count_of_old_files(self):
        path = os.path.join(self.dir, "hubrion.log")
        log = run.CappedLog(path, 1000, 3)
        lines = [("line %04d " % n).encode() + b"." * 89 + b"\n" for n in range(200)]  # 100 B
        for line in lines:
            log.write(line)
        log.close()
        names = sorted(os.listdir(self.dir))
        self.assertEqual(names, ["hubrion.log", "hubrion.log.1", "hubrion.log.2",
                                 "hubrion.log.3"])
        for name in names:
            self.assertLessEqual(os.path.getsize(os.path.join(self.dir, name)), 1000, name)
        # The newest lines, in order, none lost between the files kept.
        kept = b"".join(open(os.path.join(self.dir, n), "rb").read()
                        for n in ("hubrion.log.3", "hubrion.log.2", "hubrion.log.1",
                                  "hubrion.log"))
        self.assertEqual(kept, b"".join(lines[-len(kept) // 100:]))
        self.assertEqual(len(kept), 4000)

    def test_no_old_file_kept_starts_the_log_afresh(self):
        path = os.path.join(self.dir, "remlink.log")
        log = run.CappedLog(path, 50, 0)
        for n in range(10):
            log.write(b"%02d" % n + b"-" * 18)  # 20 B
        log.close()
        self.assertEqual(os.listdir(self.dir), ["remlink.log"])
        self.assertEqual(open(path, "rb").read(), b"08" + b"-" * 18 + b"09" + b"-" * 18)

    def test_the_settings_and_their_defaults(self):
        a = run.parse_args([])
        self.assertEqual((a.log_max_bytes, a.log_keep), (10 * 1024 * 1024, 3))
        a = run.parse_args(["--log-max-bytes=4096", "--log-keep=1"])
        self.assertEqual((a.log_max_bytes, a.log_keep), (4096, 1))


if __name__ == "__main__":
    unittest.main()
