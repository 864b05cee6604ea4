#!/usr/bin/env python3
"""tools/check_layers.py on tiny source trees, one breach each."""

import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools",
                       "check_layers.py")

# A tree that keeps its layers: the engine below the app, each with a library.
CLEAN = {
    "src/engine/clock.h": "#pragma once\n",
    "src/engine/clock.cc": '#include "engine/clock.h"\n',
    "src/engine/CMakeLists.txt": "zelmora_library(zelmora_engine SOURCES clock.cc)\n",
    "src/app/app.cc": '#include "engine/clock.h"\n#include "app.h"\n',
    "src/app/app.h": "#pragma once\n",
    "src/app/CMakeLists.txt": "zelmora_library(zelmora_app SOURCES app.cc DEPS zelmora_engine)\n",
}

# (what the case breaks, files changed from CLEAN, words the report must hold)
CASES = [
    ("an include running upward", {"src/engine/clock.cc": '#include "app/app.h"\n'},
     'src/engine/clock.cc:1: engine (layer 1) includes "app/app.h" of app'),
    ("an include across one layer",
     {"src/rules/dice.h": '#include "engine/clock.h"\n'},
     'rules (layer 1) includes "engine/clock.h" of engine (layer 1)'),
    ("a library linking upward",
     {"src/engine/CMakeLists.txt":
      "zelmora_library(zelmora_engine SOURCES clock.cc)\n"
      "target_link_libraries(zelmora_engine PUBLIC zelmora_app)\n"},
     "zelmora_engine of engine (layer 1) links zelmora_app of app"),
    ("a library compiling another folder's file",
     {"src/app/CMakeLists.txt":
      "zelmora_library(zelmora_app SOURCES app.cc ${PROJECT_SOURCE_DIR}/src/engine/clock.cc)\n"},
     "zelmora_app compiles ${PROJECT_SOURCE_DIR}/src/engine/clock.cc, outside src/app"),
    ("a folder with no layer", {"src/gadgets/gadget.h": "#pragma once\n"},
     "folder src/gadgets has no layer"),
]


def run_checker(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as out:
                out.write(text)
        done = subprocess.run([sys.executable, CHECKER, "--root", root], capture_output=True,
                              text=True, check=False)
        return done.returncode, done.stdout


class CheckLayersTest(unittest.TestCase):
    def test_a_clean_tree_passes(self):
        code, report = run_checker(CLEAN)
        self.assertEqual(code, 0, report)
        self.assertIn("layers kept", report)

    def test_each_breach_fails_and_is_named(self):
        for what, changes, expected in CASES:
            with self.subTest(what):
                code, report = run_checker({**CLEAN, **changes})
                self.assertEqual(code, 1, report)
                self.assertIn(expected, report)


if __name__ == "__main__":
    unittest.main()
