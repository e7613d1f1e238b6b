#!/usr/bin/env python3
"""scripts/check-thread-rules: prints nothing on the tree, and lists a class whose header names
its thread but which holds no checker, with its file, line and the rule's words."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "check-thread-rules")


def run(root):
    p = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
    return p.returncode, p.stdout


class CheckThreadRulesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="check-thread-rules-")
        shutil.copytree(os.path.join(ROOT, "src"), os.path.join(cls.tmp, "src"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def place(self, rel, text):
        path = os.path.join(self.tmp, rel)
        with open(path, "w") as f:
            f.write(text)
        self.addCleanup(os.remove, path)

    def test_the_real_tree_prints_nothing(self):
        rc, out = run(ROOT)
        self.assertEqual((rc, out), (0, ""))

    def test_a_class_of_a_named_thread_without_a_checker_is_listed(self):
        self.place("src/server/wrong_rule.h",
                   "#pragma once\n// TWrongRule: a counter. GUI thread only.\n\n"
                   "class TWrongRule {\n public:\n  void tick();\n\n private:\n  int n_ = 0;\n};\n")
        rc, out = run(self.tmp)
        self.assertEqual(rc, 1, out)
        self.assertIn("src/server/wrong_rule.h:4: TWrongRule: holds no plat::ThreadChecker", out)
        self.assertIn('"GUI thread"', out)

    def test_what_needs_no_checker_of_its_own_passes(self):
        cases = [
            # a checker of its own
            "#pragma once\n// GUI thread only.\n#include \"plat/thread_checker.h\"\n"
            "class TRight {\n public:\n  void tick();\n\n private:\n"
            "  plat::ThreadChecker ownerThread_;\n};\n",
            # a component holds the GUI thread's checker through its base
            "#pragma once\n// GUI thread only.\n#include \"vcl/forms.h\"\n"
            "class TRightForm : public TForm {\n public:\n  void tick();\n};\n",
            # an interface holds no state
            "#pragma once\n// GUI thread only.\nclass TRightFace {\n public:\n"
            "  virtual void tick() = 0;\n\n protected:\n  ~TRightFace() = default;\n};\n",
            # a header that gives no thread its operations
            "#pragma once\n// Any thread may use it.\nclass TRightValue {\n public:\n"
            "  int n() const;\n\n private:\n  int n_ = 0;\n};\n",
        ]
        for text in cases:
            with self.subTest(text=text):
                self.place("src/server/right_rule.h", text)
                rc, out = run(self.tmp)
                self.doCleanups()
                self.assertEqual((rc, out), (0, ""))


if __name__ == "__main__":
    unittest.main()
