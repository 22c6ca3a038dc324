#!/usr/bin/env python3
"""The menu walk on the real program, headless, in a copy of its program
folder, both generations offered, with one stored station at a dotted
address: every item of the main
menu bar is dimmed or acts, File > Exit ends the program with status 0, the
station's Ethernet item and the empty popup's item open the network popup,
and the serial item opens the serial popup (not the network search).

usage: test_menu_walk.py SOURCE_ROOT BUILD_PROGRAM_DIR MENU_WALK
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


def program_folder(root, source, into):
    subprocess.run(["bash", os.path.join(root, "scripts", "program-folder"), source, into], check=True,
                   stdout=subprocess.DEVNULL, timeout=300)


def main():
    root, source, walker = sys.argv[1], sys.argv[2], sys.argv[3]
    with tempfile.TemporaryDirectory(prefix="velmora_menu_walk.") as folder:
        program_folder(root, source, folder)
        shutil.copy2(walker, os.path.join(folder, "velmora_menu_walk"))
        with open(os.path.join(folder, "station.ini"), "w") as out:
            out.write(STATION)
        # Both generations' connection menus.
        with open(os.path.join(folder, "program.ini"), "w") as out:
            out.write("[PROGRAM]\nCurrentType=3\n")
        env = dict(os.environ, PQ_HEADLESS="1")
        env.pop("DISPLAY", None)
        run = subprocess.run([os.path.join(folder, "velmora_menu_walk")], cwd=folder, env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, errors="replace", timeout=540)
    said = run.stdout
    print(said)
    faults = []
    if run.returncode != 0:
        faults.append(f"the walk ended with status {run.returncode}")
    lines = said.splitlines()
    for path, what in EXPECTED:
        found = [line for line in lines if re.match(path + r"\s", line)]
        if not found:
            faults.append(f"no item {path!r} was walked")
        elif not re.search(what, found[0]):
            faults.append(f"{found[0].strip()!r} does not say {what!r}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
