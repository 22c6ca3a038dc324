#!/usr/bin/env python3
"""The menu walk on the real program, headless, in a copy of its program
folder, both generations offered, with one stored station at a dotted
address: every item of the main
menu bar is dimmed or acts, File > Exit ends the program with status 0, the
station's Ethernet item and the empty popup's item open the network popup,
and the serial item opens the serial popup (not the network search).

The walk runs twice: at the start, and with a recorded EN 50160 week opened
from the command line (its evaluation's items offered).

usage: test_menu_walk.py SOURCE_ROOT BUILD_PROGRAM_DIR MENU_WALK RECORDED_DEF
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

STATION = """[STATION_00]
StationName = North
Typ = Corvan
SerialNumber = 4711
TcpIpAddress = 127.0.0.1
Modem =
"""

# Item path (as the walk prints it) -> what its line must say.
EXPECTED = [
    (r"Connection > .* recorder > Ethernet \.\.\. > North", r"acts: opens panel \"CONNECT_NET\""),
    (r"Connection > .* recorder > Ethernet \.\.\. > Second generation by Ethernet \.\.\.", r"acts: opens panel"),
    (r"Connection > First-generation recorder > Serial \.\.\.", r"acts: opens panel \"CONNECT_SERIAL\""),
    (r"Options > Evaluation options > Cos phi scaling > Cos phi scaling off", r"acts"),
    (r"Help > About \.\.\.", r"acts: opens panel"),
    (r"File > Exit", r"ends the program"),
]
EVALUATING = [
    (r"Evaluation > Settings editor", r"acts: opens panel \"SETTING\""),
    (r"Evaluation > Evaluation set", r"by design"),
    (r"File > Exit", r"ends the program"),
]


def program_folder(root, source, into):
    subprocess.run(["bash", os.path.join(root, "scripts", "program-folder"), source, into], check=True,
                   stdout=subprocess.DEVNULL, timeout=300)


def walk(root, source, walker, arguments):
    with tempfile.TemporaryDirectory(prefix="velmora_menu_walk.") as folder:
        program_folder(root, source, folder)
        shutil.copy2(walker, os.path.join(folder, "velmora_menu_walk"))
        with open(os.path.join(folder, "station.ini"), "w") as out:
            out.write(STATION)
        # Both generations' connection menus; the reports go to the folder.
        with open(os.path.join(folder, "program.ini"), "w") as out:
            out.write("[PROGRAM]\nCurrentType=3\n[EXPORT]\nTempPath=%s\nExport_ArchivePath=%s\n" % (folder, folder))
        # A recording is walked on a copy: no pick reaches the test's own files.
        copies = []
        for recording in arguments:
            into = os.path.join(folder, "recorded")
            shutil.copytree(os.path.dirname(recording), into)
            copies.append(os.path.join(into, os.path.basename(recording)))
        env = dict(os.environ, PQ_HEADLESS="1")
        env.pop("DISPLAY", None)
        run = subprocess.run([os.path.join(folder, "velmora_menu_walk")] + copies, cwd=folder, env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, errors="replace",
                             timeout=270)
    print(run.stdout)
    faults = []
    if run.returncode != 0:
        faults.append(f"the walk ended with status {run.returncode}")
    return run.stdout.splitlines(), faults


def expect(lines, expected, faults):
    for path, what in expected:
        found = [line for line in lines if re.match(path + r"\s", line)]
        if not found:
            faults.append(f"no item {path!r} was walked")
        elif not re.search(what, found[0]):
            faults.append(f"{found[0].strip()!r} does not say {what!r}")


def main():
    root, source, walker, recorded = sys.argv[1:5]
    faults = []
    lines, said = walk(root, source, walker, [])
    faults += said
    expect(lines, EXPECTED, faults)
    # With a recorded week open the evaluation's items are offered too.
    lines, said = walk(root, source, walker, [recorded])
    faults += said
    expect(lines, EVALUATING, faults)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
