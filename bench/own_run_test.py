#!/usr/bin/env python3
"""The benchmark programs run as a person runs them: started from any folder, with none of the
tests' variables set, they find the build's helper programs by themselves and keep their
settings, desktop and files in a run of their own, never in the user's settings folder.

Each case runs one bench briefly (its cheapest benchmark, a few iterations) with HOME a new
empty folder, the settings variables unset and the working folder a new folder outside the
build, and looks at what it left in HOME.

    bench/own_run_test.py --build=<build folder>
"""
import argparse
import os
import subprocess
import sys
import tempfile
import unittest

BUILD = None

# bench program, its arguments: one benchmark or mode of each kind of run (a stand-in in its own
# process on a desktop, the movie maker's settings, the real SMTP and FTP peers).
CASES = [
    ("access_steps_bench", ["--benchmark_filter=BM_CommandRoundTrip", "--benchmark_min_time=0.01"]),
    ("movie_maker_bench", ["--minutes", "0", "--peak-minutes", "0"]),
    ("delivery_bench", ["--benchmark_filter=BM_CurlMailPreparedMessage"]),
    ("request_step_bench", ["--benchmark_min_time=0.01"]),
]

# What the environment may hold that would point a bench at a place the test chose for it.
CLEARED = ["PLAT_APPDATA", "PLAT_COMMON_APPDATA", "PLAT_DESKTOP", "PLAT_DESKTOP_BROKER",
           "XDG_CONFIG_HOME", "XDG_DATA_HOME", "HUB_TEST_TMP", "HUB_TEST_BINARY_DIR",
           "HUB_TEST_SOURCE_DIR", "HUB_SOURCE_DIR"]


def left_in(folder):
    found = []
    for root, dirs, files in os.walk(folder):
        found += [os.path.relpath(os.path.join(root, n), folder) for n in dirs + files]
    return sorted(found)


class BenchOwnRun(unittest.TestCase):
    def test_each_bench_finds_its_helpers_and_keeps_out_of_the_users_settings(self):
        for program, args in CASES:
            with self.subTest(program), tempfile.TemporaryDirectory() as scratch:
                home = os.path.join(scratch, "home")
                cwd = os.path.join(scratch, "elsewhere")
                tmp = os.path.join(scratch, "tmp")
                for d in (home, cwd, tmp):
                    os.mkdir(d)
                env = {k: v for k, v in os.environ.items() if k not in CLEARED}
                env.update(HOME=home, TMPDIR=tmp)
                run = subprocess.run([os.path.join(BUILD, "bench", program)] + args, cwd=cwd,
                                     env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     timeout=240)
                output = run.stdout.decode("cp1252", "replace")
                self.assertEqual(run.returncode, 0, output[-3000:])
                self.assertNotIn("ERROR OCCURRED", output, output[-3000:])
                self.assertEqual(left_in(home), [], output[-3000:])


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    known, rest = parser.parse_known_args()
    BUILD = os.path.abspath(known.build)
    unittest.main(argv=[sys.argv[0]] + rest)
