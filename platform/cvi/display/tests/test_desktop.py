#!/usr/bin/env python3
"""A desktop that does not come up is a fault of the tests that play on the
screen, never a skip: a pq_desktop that crashes (printing nothing), says
FAIL or says something else fails them; only one that says the machine
lacks Xvfb or openbox (SKIP) skips them. Stand-ins for pq_desktop (PQ_DESKTOP)
play each; the tests on the screen are run with them to their verdict.

usage: test_desktop.py SOURCE_DIR BUILD_DIR
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from desktop import SKIPPED, Desktop, outcome  # noqa: E402

STAND_INS = {
    "crash": "kill -SEGV $$",
    "fail": 'echo "FAIL: Xvfb did not report its display within 120 s"; exit 1',
    "garbage": "echo hello",
    "skip": 'echo "SKIP: Xvfb is not installed (the package xvfb)"; exit 77',
}
# What Desktop makes of each: (why it skips, its fault).
SAID = {
    "crash": (None, "pq_desktop was ended by signal SIGSEGV before it said its display"),
    "fail": (None, "the desktop did not start: Xvfb did not report its display within 120 s"),
    "garbage": (None, "pq_desktop ended with status 0 before it said its display, saying 'hello'"),
    "skip": ("Xvfb is not installed (the package xvfb)", None),
}


def main():
    source, build = sys.argv[1], sys.argv[2]
    faults = []
    with tempfile.TemporaryDirectory(prefix="desktop_faults.") as folder:
        tools = {}
        for name, script in STAND_INS.items():
            tools[name] = os.path.join(folder, name)
            with open(tools[name], "w") as out:
                out.write(f"#!/bin/sh\n{script}\n")
            os.chmod(tools[name], 0o755)
        for name, (why, fault) in SAID.items():
            os.environ["PQ_DESKTOP"] = tools[name]
            desktop = Desktop("1024x768", build)
            if (desktop.why, desktop.fault, desktop.display) != (why, fault, None):
                faults.append(f"{name}: the desktop says why {desktop.why!r}, fault {desktop.fault!r}")
        # The verdict of a test that plays on desktops.
        for args, status in ((([], [("1024x768", "no Xvfb")], False), SKIPPED),
                             (([], [("1920x1080", "no Xvfb")], True), 1),
                             ((["1024x768: a fault"], [("1920x1080", "no Xvfb")], False), 1),
                             (([], [], True), 0)):
            if outcome(*args) != status:
                faults.append(f"outcome{args} is not {status}")
        # The tests on the screen, to their verdict: a crashed desktop fails
        # them, a machine without Xvfb skips them.
        integration = os.path.join(source, "tests", "integration")
        for script, sizes in (("test_person_day_on_screen.py", ["1024x768", "1920x1080"]),
                              ("test_scripts_run_on_screen.py", ["1024x768"]),
                              ("test_windows_on_screen.py", ["1024x768", "1920x1080"])):
            for name, want in (("crash", 1), ("skip", SKIPPED)):
                run = subprocess.run([sys.executable, os.path.join(integration, script), source, build] + sizes,
                                     env=dict(os.environ, PQ_DESKTOP=tools[name]), capture_output=True, text=True,
                                     timeout=120)
                said = run.stdout + run.stderr
                if run.returncode != want:
                    faults.append(f"{script} with a desktop that says {name}: status {run.returncode}, not {want}:\n{said}")
                elif name == "crash" and "was ended by signal SIGSEGV" not in said:
                    faults.append(f"{script} does not say the desktop crashed:\n{said}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
