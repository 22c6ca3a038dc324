#!/usr/bin/env python3
"""Runs the panel audit over every shipped panel file at each screen size and
fails on a fault that is not in the list of known faults beside this script,
so no new fault comes in. A known fault the audit no longer finds fails too:
the line goes from the list with the mend that removed it. A fault the
run-time logs while the panels load and are checked (log_faults.py) fails
as well, whatever the list says.

The panels are captioned as the program shows them, the routines that
caption from the program's state given the fixture folder.

usage: check_shipped_panels.py AUDIT_TOOL UIR_FOLDER KNOWN_FAULTS FIXTURE_FOLDER
"""
import glob
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from log_faults import log_faults  # noqa: E402

SCREENS = ("1024x768", "1280x1024", "1920x1080")


# A sanitizer's finding ends the audit with a status of its own: its default
# (1) is the audit's "faults found", which would pass a leaking run.
SANITIZER_STATUS = 86


def audit(tool, files, screen, fixture):
    env = dict(os.environ)
    inherited = env.get("ASAN_OPTIONS", "")
    env["ASAN_OPTIONS"] = (inherited + ":" if inherited else "") + f"exitcode={SANITIZER_STATUS}"
    run = subprocess.run([tool, "--screen", screen, "--fixture", fixture] + files, capture_output=True, text=True,
                         env=env)
    if run.returncode not in (0, 1):
        sys.exit(f"{tool} --screen {screen} failed ({run.returncode}): {run.stderr.strip()}")
    # The last line is the count, the others one fault each.
    return set(run.stdout.splitlines()[:-1]), log_faults(run.stderr)


def main():
    tool, folder, known_file, fixture = sys.argv[1:5]
    files = sorted(glob.glob(os.path.join(folder, "*.uir")))
    if not files:
        sys.exit(f"no panel files in {folder}")
    with open(known_file, encoding="utf-8") as f:
        # Lines starting with "#" say why the faults below them are known.
        known = {line.rstrip("\n") for line in f if line.strip() and not line.startswith("#")}
    found = set()
    failed = False
    for screen in SCREENS:
        faults, logged = audit(tool, files, screen, fixture)
        found |= faults
        new = sorted(faults - known)
        for line in new + logged:
            print(f"new fault at {screen}: {line}")
        failed |= bool(new or logged)
        print(f"{len(faults)} fault(s) at {screen}, {len(new)} not known")
    for line in sorted(known - found):
        print(f"known fault no longer found (remove it from {os.path.basename(known_file)}): {line}")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
