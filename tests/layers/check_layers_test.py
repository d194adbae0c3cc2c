#!/usr/bin/env python3
"""The layer check on small trees of its own: what it lets through and what it stops."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "check_layers.py")


def run_check(files):
    """Writes files ({path: text}) into a fresh tree and runs the check on it."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            disk = os.path.join(root, path)
            os.makedirs(os.path.dirname(disk), exist_ok=True)
            with open(disk, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout


# A tree whose includes all point down.
GOOD = {
    "src/platform/machine.h": "#pragma once\n",
    "src/graphics/graphics_state.h": '#include "platform/machine.h"\n',
    "src/core/player.h": '#include "graphics/graphics_state.h"\n#include "core/fatal.h"\n',
    "src/core/fatal.h": "#pragma once\n",
    "src/graphics/fonts.cpp": '#include "core/player.h"\n#include "core/fatal.h"\n',
    "src/statements/display.cpp": '#include "graphics/fonts.h"\n',
    "src/graphics/fonts.h": "#pragma once\n",
    "src/core/session.cpp": '#include "statements/display.h"\n#include "core/player.h"\n',
    "src/statements/display.h": "#pragma once\n",
    "src/core/session.h": "#pragma once\n",
    "tools/zevfont.cpp": '#include "font_manifest.h"\n#include "graphics/fonts.h"\n',
    "tools/font_manifest.h": "#pragma once\n",
}


class LayerCheck(unittest.TestCase):
    def test_a_tree_whose_includes_point_down_passes(self):
        status, out = run_check(GOOD)
        self.assertEqual((status, out), (0, ""))

    def test_an_include_up_fails_naming_the_file_the_line_and_both_layers(self):
        cases = [
            # (file, its text, what the report says)
            ("src/platform/vga.cpp", '\n#include "graphics/fonts.h"\n',
             "src/platform/vga.cpp:2: platform includes graphics/fonts.h of graphics"),
            # The record sits below the services: a state header may not reach their code.
            ("src/graphics/graphics_state.h", '#include "graphics/fonts.h"\n',
             "graphics_state.h:1: record includes graphics/fonts.h of graphics"),
            # core's own record is low, core's entry is high: the entry is what it may not use.
            ("src/core/fatal.h", '#include "core/session.h"\n',
             "fatal.h:1: record includes core/session.h of entry"),
            ("src/graphics/fonts.cpp", '#include "statements/display.h"\n',
             "fonts.cpp:1: graphics includes statements/display.h of statements"),
        ]
        for path, text, report in cases:
            with self.subTest(path=path, text=text):
                status, out = run_check({**GOOD, path: text})
                self.assertEqual(status, 1)
                self.assertIn(report, out)
                self.assertEqual(len(out.splitlines()), 1, out)

    def test_a_file_outside_every_layer_and_an_include_of_nothing_fail(self):
        status, out = run_check({**GOOD, "src/misc/extra.cpp": "\n"})
        self.assertEqual(status, 1)
        self.assertIn("src/misc/extra.cpp:1: belongs to no layer", out)
        status, out = run_check({**GOOD, "src/graphics/fonts.h": '#include "graphics/gone.h"\n'})
        self.assertEqual(status, 1)
        self.assertIn("fonts.h:1: includes graphics/gone.h, which is not in the tree", out)


if __name__ == "__main__":
    unittest.main()
