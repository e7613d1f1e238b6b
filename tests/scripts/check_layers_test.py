#!/usr/bin/env python3
"""scripts/check-layers: passes on the tree, and fails on each kind of wrong include, and on a
hook that a higher folder sets, placed in a copy of it, naming the file, the include (or the
setter) and the rule it breaks."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from contextlib import contextmanager

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CHECKER = os.path.join(ROOT, "scripts", "check-layers")


def run(root):
    p = subprocess.run([sys.executable, CHECKER, root], capture_output=True, text=True)
    return p.returncode, p.stderr


@contextmanager
def placed(root, rel, text):
    """Writes rel (and its folder, if new) under root for the length of the block."""
    path = os.path.join(root, rel)
    made_dir = not os.path.isdir(os.path.dirname(path))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    try:
        yield
    finally:
        os.remove(path)
        if made_dir:
            os.rmdir(os.path.dirname(path))


class CheckLayersTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="check-layers-")
        for d in ("src", "apps", "standins"):
            shutil.copytree(os.path.join(ROOT, d), os.path.join(cls.tmp, d))
        shutil.copy(os.path.join(ROOT, "CMakeLists.txt"), cls.tmp)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp)

    def test_the_real_tree_passes(self):
        rc, err = run(ROOT)
        self.assertEqual(rc, 0, err)

    def test_the_copy_passes_before_anything_is_added(self):
        rc, err = run(self.tmp)
        self.assertEqual(rc, 0, err)

    # (file to add, its text, what the report must say)
    WRONG = [
        ("src/vcl/wrong.cpp", '#include "foundation/window_messages.h"\n',
         ['src/vcl/wrong.cpp:1: #include "foundation/window_messages.h"', "vcl may use rtl, plat",
          "not foundation"]),
        ("src/rtl/wrong.h", '#include "plat/types.h"\n',
         ['src/rtl/wrong.h:1: #include "plat/types.h"', "the C++ library only", "not plat"]),
        ("src/rtl/wrong.cpp", "#include <unistd.h>\n",
         ["src/rtl/wrong.cpp:1: #include <unistd.h>", "not POSIX/Linux system headers"]),
        ("src/plat/wrong.cpp", '#include "vcl/forms.h"\n',
         ['src/plat/wrong.cpp:1: #include "vcl/forms.h"', "plat may use rtl, POSIX, Linux"]),
        ("src/foundation/wrong.cpp", "#include <sys/socket.h>\n",
         ["src/foundation/wrong.cpp:1: #include <sys/socket.h>", "not POSIX/Linux system headers"]),
        ("src/foundation/wrong.cpp", '#include "transport/pipes.h"\n',
         ['src/foundation/wrong.cpp:1: #include "transport/pipes.h"', "not transport"]),
        # A room of foundation is foundation: it is held to foundation's rule.
        ("src/foundation/csv/wrong.cpp", '#include "transport/pipes.h"\n',
         ['src/foundation/csv/wrong.cpp:1: #include "transport/pipes.h"', "foundation may use",
          "not transport"]),
        ("src/foundation/text/wrong.cpp", '#include "../../requests/request_step.h"\n',
         ['src/foundation/text/wrong.cpp:1: #include "../../requests/request_step.h"',
          "not requests"]),
        ("src/foundation/logs/wrong.cpp", "#include <chrono>\n",
         ["src/foundation/logs/wrong.cpp:1: #include <chrono>", "time only from plat's clock"]),
        ("src/transport/wrong.cpp", '#include "plat/detail/kernel.h"\n',
         ['src/transport/wrong.cpp:1: #include "plat/detail/kernel.h"', "plat/detail is plat's own"]),
        ("src/vcl/wrong.cpp", '#include "plat/detail/message_queue.h"\n',
         ["plat/detail is plat's own"]),
        ("src/moviemaker/wrong.cpp", '#include "server/anything.h"\n',
         ['src/moviemaker/wrong.cpp:1: #include "server/anything.h"', "not server"]),
        # The remote client stands beside the server: what both need lives below both.
        ("src/client/wrong.h", '#include "server/server_miscellany.h"\n',
         ['src/client/wrong.h:1: #include "server/server_miscellany.h"', "client may use",
          "headset", "not server"]),
        # A message number lives in the one table, nowhere else (apps included).
        ("src/skype/wrong.h", "inline constexpr UINT WM_WRONG = 1300;  // 0x514\n",
         ["src/skype/wrong.h:1: WM_WRONG",
          "message numbers live in src/foundation/messaging/message_numbers.h"]),
        ("apps/wrong.cpp", "constexpr UINT WM_WRONG = WM_USER + 5;\n",
         ["apps/wrong.cpp:1: WM_WRONG", "message numbers live in"]),
        ("src/foundation/wrong.cpp", "#include <chrono>\n",
         ["src/foundation/wrong.cpp:1: #include <chrono>", "time only from plat's clock"]),
        ("src/transport/wrong.cpp", "void f() { std::this_thread::sleep_for(x); }\n",
         ["src/transport/wrong.cpp:1:", "time and sleeps must come from plat"]),
        ("src/transport/wrong.cpp", "int f() { return socket(1, 2, 3); }\n",
         ["src/transport/wrong.cpp:1:", "sockets come only through plat"]),
        ("apps/wrong.cpp", "auto t = std::chrono::steady_clock::now();\n",
         ["apps/wrong.cpp:1:", "time and sleeps must come from plat"]),
        ("standins/rovio/wrong.cpp", '#include "foundation/app_settings.h"\n',
         ['standins/rovio/wrong.cpp:1: #include "foundation/app_settings.h"',
          "standins may use rtl, plat, transport records"]),
        ("standins/rovio/wrong.cpp", "#include <sys/socket.h>\n",
         ["standins/rovio/wrong.cpp:1: #include <sys/socket.h>", "not POSIX/Linux"]),
        ("standins/rovio/wrong.cpp", '#include "transport/pipes.h"\n',
         ['standins/rovio/wrong.cpp:1: #include "transport/pipes.h"', "not transport"]),
        # The job-server stand-in may include the robot's job kinds, and nothing else of robot;
        # no other stand-in may include them.
        ("standins/jobserver/wrong.cpp", '#include "robot/ccj_package_builder.h"\n',
         ['standins/jobserver/wrong.cpp:1: #include "robot/ccj_package_builder.h"',
          "standins/jobserver may use rtl, plat, transport records, the robot's job kinds, "
          "not robot"]),
        ("standins/jobserver/wrong.cpp", '#include "transport/pipes.h"\n',
         ['standins/jobserver/wrong.cpp:1: #include "transport/pipes.h"', "not transport"]),
        ("standins/rovio/wrong.cpp", '#include "robot/custom_command_job_kinds.h"\n',
         ['standins/rovio/wrong.cpp:1: #include "robot/custom_command_job_kinds.h"',
          "not robot"]),
        ("src/plat/wrong.cpp", "#include <pcre2.h>\n",
         ["src/plat/wrong.cpp:1: #include <pcre2.h>", "not a third-party library"]),
        # A library that starts using another must say so in CMake (the movie maker uses no
        # cross-thread calls: it has no worker threads).
        ("src/moviemaker/wrong.cpp", '#include "crossthread/thread_safe_call.h"\n',
         ["CMakeLists.txt:", "hub_library(moviemaker)", "its sources include crossthread",
          "declare it under PRIVATE"]),
        ("src/vcl/wrong.h", '#include "rtl/strings.h"\n#include <pcre2.h>\n',
         ["src/vcl/wrong.h:2: #include <pcre2.h>"]),
    ]

    def test_each_wrong_include_fails_with_file_include_and_rule(self):
        for rel, text, expected in self.WRONG:
            with self.subTest(file=rel, text=text), placed(self.tmp, rel, text):
                rc, err = run(self.tmp)
                self.assertEqual(rc, 1, err)
                for e in expected:
                    self.assertIn(e, err)

    def test_allowed_includes_pass(self):
        allowed = [
            ("standins/rovio/ok.cpp", '#include "plat/files.h"\n#include "transport/rovio_records.h"\n'
             "#include <chrono>\n#include <string>\n"),
            ("standins/desktop/ok.cpp", "#include <sys/socket.h>\n"),
            ("standins/jobserver/ok.cpp",
             '#include "robot/custom_command_job_kinds.h"\n#include "robot/ccj_pyscript.h"\n'
             '#include "robot/ccj_runpgm.h"\n#include "robot/ccj_http.h"\n'
             '#include "robot/ccj_generic.h"\n#include "transport/ccj_messages.h"\n'),
            ("apps/hubrion/ok.cpp", '#include "transport/pipes.h"\n#include <unistd.h>\n'),
            ("src/foundation/ok.cpp", "// a comment may say sleep(1) or std::chrono\n"),
            ("src/foundation/csv/ok.cpp", '#include "foundation/text/any.h"\n#include "vcl/forms.h"\n'),
            ("src/plat/ok.cpp", '#include "hub_version.h"\n#include <sys/socket.h>\n'),
        ]
        for rel, text in allowed:
            with self.subTest(file=rel), placed(self.tmp, rel, text):
                rc, err = run(self.tmp)
                self.assertEqual(rc, 0, err)

    def edited(self, rel, change):
        """The copy's file rel changed by change(text) for the length of the block."""
        path = os.path.join(self.tmp, rel)
        with open(path) as f:
            original = f.read()
        @contextmanager
        def block():
            with open(path, "w") as f:
                f.write(change(original))
            try:
                yield
            finally:
                with open(path, "w") as f:
                    f.write(original)
        return block()

    def test_a_number_twice_in_the_message_table_fails_and_an_alias_passes(self):
        table = "src/foundation/messaging/message_numbers.h"
        twice = "inline constexpr UINT WM_SECOND_NAME = 1182;  // 0x49E\n"
        with self.edited(table, lambda t: t + twice):
            rc, err = run(self.tmp)
        self.assertEqual(rc, 1, err)
        self.assertIn(f"{table}:", err)
        self.assertIn("WM_SECOND_NAME: 1182 is already WM_SKYPE_EVENT", err)
        alias = "inline constexpr UINT WM_SECOND_NAME = WM_SKYPE_EVENT;\n"
        with self.edited(table, lambda t: t + alias):
            rc, err = run(self.tmp)
        self.assertEqual(rc, 0, err)

    def test_the_layers_document_is_what_the_script_prints(self):
        printed = subprocess.run([sys.executable, CHECKER, "--table"], capture_output=True,
                                 text=True, check=True).stdout
        with open(os.path.join(ROOT, "docs", "layers.md")) as f:
            self.assertEqual(f.read(), printed)
        for row in ("| `src/shellkit` |", "| `src/client` |", "| `src/server` |"):
            self.assertIn(row, printed)
        client = next(l for l in printed.splitlines() if l.startswith("| `src/client` |"))
        self.assertNotIn("server", client)
        # A document that drifted from the script fails the check, naming the file.
        with placed(self.tmp, "docs/layers.md", printed.replace("| rtl, plat |", "| rtl |")):
            rc, err = run(self.tmp)
        self.assertEqual(rc, 1, err)
        self.assertIn("docs/layers.md:1:", err)
        self.assertIn("not what scripts/check-layers --table prints", err)
        with placed(self.tmp, "docs/layers.md", printed):
            rc, err = run(self.tmp)
        self.assertEqual(rc, 0, err)

    # (low folder's header, its text, the higher folder's source that sets it, its text)
    HOOKS = [
        ("src/transport/planted_hook.h",
         "#pragma once\n#include <functional>\n"
         "using TPlantedFunction = std::function<void()>;\n"
         "void setPlantedFunction(TPlantedFunction function);\n",
         "src/server/plants_hook.cpp", "void plant() {\n  setPlantedFunction([] {});\n}\n",
         ["src/server/plants_hook.cpp:2: setPlantedFunction", "server sets a hook that "
          "src/transport/planted_hook.h declares", "the program's main hands down"]),
        ("src/requests/planted_hook.h",
         "#pragma once\nvoid registerPlantedCallback(int kind, void (*callback)(int));\n",
         "src/skype/plants_hook.cpp", "void plant() { registerPlantedCallback(1, nullptr); }\n",
         ["src/skype/plants_hook.cpp:1: registerPlantedCallback", "skype sets a hook that "
          "src/requests/planted_hook.h declares"]),
        ("src/crossthread/planted_hook.h",
         "#pragma once\n#include <memory>\nclass IPlanted;\n"
         "void setPlantedHost(std::shared_ptr<IPlanted> host);\n",
         "src/client/plants_hook.cpp", "void plant() {\n  setPlantedHost(nullptr);\n}\n",
         ["src/client/plants_hook.cpp:2: setPlantedHost", "client sets a hook that "
          "src/crossthread/planted_hook.h declares"]),
        # One object kept as an interface reference, or as a pointer to a class.
        ("src/requests/planted_hook.h",
         "#pragma once\n#include \"rtl/interfaces.h\"\n"
         "void setGlobalPlantedManager(const IPtr<IInterface>& manager);\n",
         "src/skype/plants_manager.cpp",
         "void plant(TForm* form) {\n  setGlobalPlantedManager(form->manager());\n}\n",
         ["src/skype/plants_manager.cpp:2: setGlobalPlantedManager", "skype sets a hook that "
          "src/requests/planted_hook.h declares"]),
        ("src/crossthread/planted_hook.h",
         "#pragma once\nclass TComponent;\nvoid setGlobalPlantedForm(TComponent* form);\n",
         "src/client/plants_form.cpp",
         "void TPlantingForm::FormCreate() { setGlobalPlantedForm(this); }\n",
         ["src/client/plants_form.cpp:1: setGlobalPlantedForm", "client sets a hook that "
          "src/crossthread/planted_hook.h declares"]),
    ]

    def test_a_hook_set_from_a_higher_folder_fails_and_main_may_hand_it_down(self):
        for header, declared, setter, sets, expected in self.HOOKS:
            with self.subTest(hook=header):
                with placed(self.tmp, header, declared), placed(self.tmp, setter, sets):
                    rc, err = run(self.tmp)
                self.assertEqual(rc, 1, err)
                for e in expected:
                    self.assertIn(e, err)
                # The program's main, or the low folder itself, may set it.
                main = "apps/hubrion/plants_hook.cpp"
                own = header.replace("planted_hook.h", "sets_own_hook.cpp")
                with placed(self.tmp, header, declared), placed(self.tmp, main, sets), \
                        placed(self.tmp, own, sets):
                    rc, err = run(self.tmp)
                self.assertEqual(rc, 0, err)

    def test_a_callback_called_before_the_setter_returns_is_no_hook(self):
        # Nor is letting go of what main handed down: the low folder keeps nothing to call.
        header = ("#pragma once\n#include <functional>\n"
                  "void setEachField(const std::function<void(int)>& visit);\n"
                  "void setFormFlag(TCustomForm* form, bool flag);\n"
                  "void forgetGlobalForm(const TComponent* form);\n")
        sets = ("void use() {\n  setEachField([](int) {});\n  setFormFlag(nullptr, true);\n"
                "  forgetGlobalForm(this);\n}\n")
        with placed(self.tmp, "src/foundation/visits.h", header), \
                placed(self.tmp, "src/server/visits_fields.cpp", sets):
            rc, err = run(self.tmp)
        self.assertEqual(rc, 0, err)

    def test_cmake_declaring_an_unused_or_forbidden_library_fails(self):
        path = os.path.join(self.tmp, "CMakeLists.txt")
        with open(path) as f:
            original = f.read()
        cases = [
            ("hub_library(headset DEPS rtl plat foundation vcl shellkit robot)",
             "hub_library(headset DEPS rtl plat foundation vcl shellkit robot transport)",
             ["hub_library(headset)", "declares transport but includes nothing of it"]),
            ("hub_library(vcl DEPS rtl plat)", "hub_library(vcl DEPS rtl plat foundation)",
             ["hub_library(vcl)", "vcl may use rtl, plat", "not foundation"]),
            ("hub_library(transport DEPS rtl plat vcl foundation CURL::libcurl)",
             "hub_library(transport DEPS rtl plat vcl CURL::libcurl)",
             ["hub_library(transport)", "its headers include foundation: declare it under DEPS"]),
        ]
        for old, new, expected in cases:
            with self.subTest(cmake=new):
                self.assertIn(old, original)
                with open(path, "w") as f:
                    f.write(original.replace(old, new))
                try:
                    rc, err = run(self.tmp)
                finally:
                    with open(path, "w") as f:
                        f.write(original)
                self.assertEqual(rc, 1, err)
                for e in expected:
                    self.assertIn(e, err)


if __name__ == "__main__":
    unittest.main()
