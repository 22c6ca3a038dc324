#!/usr/bin/env python3
"""The menu walk on the real program, in a copy of its program folder, both
generations offered, with one stored station at a dotted address: every
item of every menu bar is dimmed or acts, File > Exit ends the program with
status 0, the station's Ethernet item and the empty popup's item open the
network popup, and the serial item opens the serial popup (not the network
search).

The walk runs headless twice: at the start, and with a recorded EN 50160
week opened from the command line (its evaluation's items offered) and the
report's text view opened (its own bar walked too). With --screen, where
Xvfb and openbox are installed, the recorded week is walked instead on a
private X server with the windows showing, every item clicked through the X
server (slow on a loaded machine: a test of its own).

usage: test_menu_walk.py [--screen] SOURCE_ROOT BUILD_PROGRAM_DIR MENU_WALK RECORDED_DEF
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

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
TEXT_VIEW = [
    (r"walking \d+ items of the menu bar of panel", r"\"PROTTEXT\""),
    (r"Export > Word", r"acts: writes .*\.rtf"),
    (r"Export > Excel", r"acts: writes .*\.(xlsx|csv)"),
    (r"File > Close", r"acts: closes a panel"),
]
EVALUATING = [
    (r"Evaluation > Settings editor", r"acts: opens panel \"SETTING\""),
    (r"Evaluation > Evaluation set", r"by design"),
    (r"File > Exit", r"ends the program"),
]
LOG_FAULTS = ("does not exist", "outside the axis range")
PREPARE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "menu_walk_text_report.play")


def program_folder(root, source, into):
    subprocess.run(["bash", os.path.join(root, "scripts", "program-folder"), source, into], check=True,
                   stdout=subprocess.DEVNULL, timeout=300)


class Screen:
    """A private X server (the first free display Xvfb finds) with openbox."""

    def __init__(self):
        self.server = self.manager = None
        self.display = ""

    def start(self):
        if not (shutil.which("Xvfb") and shutil.which("openbox")):
            return False
        read, write = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1600x1000x24", "-nolisten",
                                        "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as number:
            self.display = ":" + number.readline().strip()
        if self.display == ":":
            return False
        env = dict(os.environ, DISPLAY=self.display)
        self.manager = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        # openbox manages windows once it owns the screen's window manager selection.
        for _ in range(300):
            probe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            if "window id" in probe.stdout:
                return True
            time.sleep(0.1)
        return False

    def stop(self):
        for process in (self.manager, self.server):
            if process:
                process.terminate()
                process.wait(timeout=30)


def walk(root, source, walker, arguments, display=None, prepare=None, patience=500):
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
        if display:
            env = dict(os.environ, DISPLAY=display)
            env.pop("PQ_HEADLESS", None)
        if prepare:
            env["MENU_WALK_PREPARE"] = prepare
        run = subprocess.run([os.path.join(folder, "velmora_menu_walk")] + copies, cwd=folder, env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace",
                             timeout=patience)
    print(run.stdout)
    faults = []
    if run.returncode != 0:
        faults.append(f"the walk ended with status {run.returncode}")
    # A call on a panel or control that is gone, or a cursor put off its
    # axis, is a fault of the program even where the walk goes on.
    for line in run.stderr.splitlines():
        if any(fault in line for fault in LOG_FAULTS):
            faults.append(f"the program's log says {line.strip()!r}")
    return run.stdout.splitlines(), faults


def expect(lines, expected, faults):
    for path, what in expected:
        found = [line for line in lines if re.match(path + r"\s", line)]
        if not found:
            faults.append(f"no item {path!r} was walked")
        elif not re.search(what, found[0]):
            faults.append(f"{found[0].strip()!r} does not say {what!r}")


def walk_headless(root, source, walker, recorded, faults):
    lines, said = walk(root, source, walker, [])
    faults += said
    expect(lines, EXPECTED, faults)
    # With a recorded week open the evaluation's items are offered too.
    lines, said = walk(root, source, walker, [recorded], prepare=PREPARE)
    faults += said
    expect(lines, TEXT_VIEW + EVALUATING, faults)


def walk_on_screen(root, source, walker, recorded, faults):
    # The text view is not opened there: the evaluation's choice bar shows
    # its buttons cut at its 30-pixel width, so its "EN 50160" cannot be
    # clicked on the screen (the display test of the run-time clicks a child
    # panel's bar instead).
    screen = Screen()
    try:
        if not screen.start():
            print("no walk on the screen: Xvfb or openbox cannot be started")
            return
        lines, said = walk(root, source, walker, [recorded], screen.display, patience=1300)
        faults += said
        if not any(", by hand on the screen" in line for line in lines):
            faults.append("the walk did not click through the X server")
        expect(lines, EVALUATING, faults)
    finally:
        screen.stop()


def main():
    arguments = sys.argv[1:]
    on_screen = arguments[:1] == ["--screen"]
    root, source, walker, recorded = arguments[1:5] if on_screen else arguments[0:4]
    faults = []
    (walk_on_screen if on_screen else walk_headless)(root, source, walker, recorded, faults)
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
