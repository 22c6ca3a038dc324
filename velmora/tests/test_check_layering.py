#!/usr/bin/env python3
"""The layering check on small trees: a sound one passes; an include or a
link that reaches up a floor, a bare include of another folder's header and
a link into the recorder application each fail, naming what reaches up."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check_layering.py")

SOUND = {
    "stations/CMakeLists.txt": "add_library(velmora_stations STATIC station_list.cpp)\n",
    "stations/station_list.h": "",
    "stations/station_list.cpp": '#include "station_list.h"\n',
    "shell/CMakeLists.txt": "add_library(velmora_shell STATIC menu.cpp)\n"
                            "target_link_libraries(velmora_shell PUBLIC velmora_stations cvi)\n",
    "shell/menu.h": "",
    "shell/menu.cpp": '#include "menu.h"\n#include "stations/station_list.h"\n#include "cvi_userint.h"\n',
    "shell/tests/test_menu.cpp": '#include "link/remote.h"\n',
    "link/CMakeLists.txt": "add_library(velmora_link STATIC remote.cpp)\n"
                           "target_link_libraries(velmora_link PUBLIC velmora_shell)\n",
    "link/remote.h": "",
    "link/remote.cpp": '#include "remote.h"\n#include "shell/menu.h"\n',
}


def run_check(changes):
    with tempfile.TemporaryDirectory() as root:
        for path, text in {**SOUND, **changes}.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as out:
                out.write(text)
        done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
        return done.returncode, done.stdout


class CheckLayering(unittest.TestCase):
    def test_a_sound_tree_passes_with_tests_outside_the_floors(self):
        code, out = run_check({})
        self.assertEqual(code, 0, out)

    def test_what_reaches_up_fails_and_is_named(self):
        cases = [
            ({"shell/menu.cpp": '#include "menu.h"\n#include "link/remote.h"\n'},
             'shell/menu.cpp (floor 1, shell) includes "link/remote.h" (floor 2, link)'),
            ({"shell/menu.cpp": '#include "remote.h"\n'},
             'shell/menu.cpp: includes "remote.h" without its folder (link)'),
            ({"shell/CMakeLists.txt": "add_library(velmora_shell STATIC menu.cpp)\n"
                                      "target_link_libraries(velmora_shell PUBLIC velmora_link)\n"},
             "velmora_shell (floor 1, shell) links velmora_link (floor 2, link)"),
            ({"link/CMakeLists.txt": "add_library(velmora_link STATIC remote.cpp)\n"
                                     "target_link_libraries(velmora_link PRIVATE cv2app_command_table)\n"},
             "velmora_link (floor 2, link) links cv2app_command_table of the recorder application"),
            ({"newfolder/thing.cpp": ""}, "newfolder/thing.cpp: its folder has no floor"),
            ({"link/CMakeLists.txt": "add_library(velmora_link STATIC remote.cpp)\n"
                                     "add_library(velmora_link_extra STATIC remote.cpp)\n"},
             "link holds 2 libraries: velmora_link, velmora_link_extra"),
        ]
        for changes, expected in cases:
            with self.subTest(expected=expected):
                code, out = run_check(changes)
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)


if __name__ == "__main__":
    unittest.main()
