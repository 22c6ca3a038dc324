#!/usr/bin/env python3
"""The menu walk on the real program, in a copy of its program folder, both
generations offered, with one stored station at a dotted address: every
item of every menu bar is dimmed or acts, File > Exit ends the program with
status 0, the station's Ethernet item and the empty popup's item open the
network popup, and the serial item opens the serial popup (not the network
search); no entry is named by a word and a number ("RMS 132": an id where
its text belongs), and a menu made to show one fails the walk.

The walk runs headless twice: at the start, and with a recorded EN 50160
week opened from the command line (its evaluation's items offered) and the
report's text view opened (its own bar walked too). With --screen the
recorded week with the text view is walked instead on a private desktop (pq_desktop: Xvfb and
openbox, as the display tests start theirs) with the windows showing, as a
person does it through the X server (the player's hands: each item by one
click on its menu and one on each entry, what it opened closed by its
cancel or title bar's close button, popups by their default button, the
preparing play file played by the same hands; a test of its own). It must
say it plays by the X server; a pick or a close a person could not make,
or a cancel button that leaves its panel open, fails it; its last line
counts the items picked and the clicks, keys and wheel turns. Skipped (exit 77) only
where Xvfb or openbox is not installed; a desktop that does not come up
fails it.

usage: test_menu_walk.py [--screen] SOURCE_ROOT BUILD_PROGRAM_DIR MENU_WALK RECORDED_DEF
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "platform", "cvi", "display",
                                "tests"))
from desktop import SKIPPED, Desktop  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from log_faults import log_faults  # noqa: E402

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
PREPARE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "menu_walk_text_report.play")


def program_folder(root, source, into):
    subprocess.run(["bash", os.path.join(root, "scripts", "program-folder"), source, into], check=True,
                   stdout=subprocess.DEVNULL, timeout=300)


def walk(root, source, walker, arguments, desktop=None, prepare=None, patience=500, alter=None):
    with tempfile.TemporaryDirectory(prefix="velmora_menu_walk.") as folder:
        program_folder(root, source, folder)
        if alter:
            alter(folder)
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
        if desktop:
            # The private X server has no desktop that shows documents: a
            # viewer that takes them and shows nothing stands in for one, as
            # the headless walk opens none either.
            env = dict(desktop.env(), PQ_DOCUMENT_VIEWER="true")
        if prepare:
            env["MENU_WALK_PREPARE"] = prepare
        run = subprocess.run([os.path.join(folder, "velmora_menu_walk")] + copies, cwd=folder, env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace",
                             timeout=patience)
    print(run.stdout)
    faults = []
    if run.returncode != 0:
        faults.append(f"the walk ended with status {run.returncode}")
        # What the program said last tells why (a sanitizer's report among it).
        print("the walk's last words:\n" + "\n".join(run.stderr.splitlines()[-60:]))
    # A fault the program's log tells is one even where the walk goes on.
    faults += log_faults(run.stderr)
    return run.stdout.splitlines(), faults


def expect(lines, expected, faults):
    for path, what in expected:
        found = [line for line in lines if re.match(path + r"\s", line)]
        if not found:
            faults.append(f"no item {path!r} was walked")
        elif not re.search(what, found[0]):
            faults.append(f"{found[0].strip()!r} does not say {what!r}")


def rms_item_named_by_its_id(folder):
    """The RMS menu's first quantity named "RMS 132", as its panel file once
    named it until a file type was selected."""
    path = os.path.join(folder, "MainWin_.uir")
    with open(path, encoding="utf-8") as source:
        text = source.read()
    named, found = re.subn(r'(\[MenuBar 1 Item 132\]\nMenu = \d+\nName = )"[^"]*"', r'\1"RMS 132"', text)
    if found != 1:
        raise SystemExit("the RMS menu's item 132 is not where this test looks for it")
    with open(path, "w", encoding="utf-8") as out:
        out.write(named)


def walk_headless(root, source, walker, recorded, faults):
    lines, said = walk(root, source, walker, [])
    faults += said
    expect(lines, EXPECTED, faults)
    placeholders = [line for line in lines if "PLACEHOLDER TEXT" in line]
    if placeholders:
        faults.append(f"entries named by a word and a number: {placeholders}")
    # A menu made to show such an entry, dimmed and under a dimmed entry as
    # at the start, fails the walk on it.
    lines, said = walk(root, source, walker, [], alter=rms_item_named_by_its_id)
    found = [line for line in lines if re.match(r"Evaluation > RMS values and power > RMS 132\s+PLACEHOLDER TEXT", line)]
    if not found or not any("the walk ended with status 1" in fault for fault in said):
        faults.append(f"the walk passed a menu entry named \"RMS 132\": {found}, {said}")
    # With a recorded week open the evaluation's items are offered too.
    lines, said = walk(root, source, walker, [recorded], prepare=PREPARE)
    faults += said
    expect(lines, TEXT_VIEW + EVALUATING, faults)
    placeholders = [line for line in lines if "PLACEHOLDER TEXT" in line]
    if placeholders:
        faults.append(f"entries named by a word and a number: {placeholders}")


def walk_on_screen(root, source, walker, recorded, faults):
    desktop = Desktop("1600x1000", os.path.dirname(source))
    try:
        if desktop.why:
            print(f"skipped: no walk on the screen: {desktop.why}")
            return SKIPPED
        if desktop.fault:
            faults.append(f"the walk on the screen: {desktop.fault}")
            return 1
        lines, said = walk(root, source, walker, [recorded], desktop, prepare=PREPARE, patience=1300)
        faults += said
        if not lines or not lines[0].startswith("the menu walk plays by the X server on DISPLAY "):
            faults.append(f"the walk did not play by the X server: {lines[:1]}")
        expect(lines, TEXT_VIEW + EVALUATING, faults)
        return 0
    finally:
        desktop.stop()


def main():
    arguments = sys.argv[1:]
    on_screen = arguments[:1] == ["--screen"]
    root, source, walker, recorded = arguments[1:5] if on_screen else arguments[0:4]
    faults = []
    if (walk_on_screen if on_screen else walk_headless)(root, source, walker, recorded, faults) == SKIPPED:
        return SKIPPED
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
