#!/usr/bin/env python3
"""The evaluation menus as a person reads them, played through real input
on a private X server with openbox (pq_desktop; velmora_player, every step
once through the X server), from a program folder as the build makes it
(scripts/program-folder; the program's own defaults).

evaluation_menus/rms-menu.play: File > Open of the kept EN 50160 week
(corpus/en50160_week.tar.xz, unpacked into the program folder), its 10-minute values and their RMS values chosen by
their buttons (the evaluation entries are dimmed before), Evaluation > RMS
values and power
read on the screen, and the sub-menu of "Voltage, mean values". Checked,
each as the open menu
showed it: the RMS menu lists its quantities by the message file's texts
(below, as a person reads them), none named by a word and a number
("RMS 132"), the menu within the screen (taller than the screen at
1024 x 768, it scrolls there); "Voltage, mean values" offers
"Level-time diagram" and "Probability", enabled once the file type's data
hold the quantity.

The screen grabs with each menu open and the program's log land in
BUILD_DIR/display-shots as "evaluation-menus-<size>-*"; the test prints the
player's count of steps, clicks, keys, wheel turns and popups. Skipped (exit
77) where Xvfb or openbox is not installed. PQ_KEEP_TEMP=1 keeps the
temporary folder.

usage: test_evaluation_menus_on_screen.py SOURCE_DIR BUILD_DIR [WIDTHxHEIGHT...]
"""
import functools
import os
import re
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screen_sizes import keep_grabs, play_at_each_size, play_on, program_folder  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
PLAY = os.path.join(HERE, "evaluation_menus", "rms-menu.play")
WEEK = os.path.join(HERE, "corpus", "en50160_week.tar.xz")

# Evaluation > RMS values and power as the message file words it for the
# measuring systems 0, 2 and 4 (the kept week's), top to bottom.
RMS_MENU = [
    "Voltage, mean values", "Voltage, minimum values", "Voltage, maximum values",
    "Neutral voltage, mean values", "Neutral voltage, minimum values", "Neutral voltage, maximum values",
    "Current, mean values", "Current, minimum values", "Current, maximum values",
    "Neutral current, mean values", "Neutral current, minimum values", "Neutral current, maximum values",
    "Active power, mean values", "Active power, minimum values", "Active power, maximum values",
    "Reactive power, mean values", "Reactive power, minimum values", "Reactive power, maximum values",
    "Apparent power, mean values", "Apparent power, minimum values", "Apparent power, maximum values",
    "Power factor", "Cos phi", "Active energy", "Reactive energy", "Apparent energy",
]
VOLTAGE_MEAN = ["Level-time diagram", "Probability"]
LOOKED = re.compile(r'^player: look "([^"]*)": (.*)$', re.M)
ROWS = re.compile(r'^player: look "([^"]*)" took rows (-?\d+) to (-?\d+) of the screen\'s (\d+)$', re.M)
ENTRY = re.compile(r'"([^"]*)"( \(dimmed\))?')
# A word and a number where an entry's text belongs.
PLACEHOLDER = re.compile(r"^(?:[A-Za-z][A-Za-z0-9 ]* )?\d{2,}$")


def menus_read(log):
    """Each menu the player read: (path, [(text, dimmed)])."""
    return [(path, [(text, bool(dimmed)) for text, dimmed in ENTRY.findall(said)]) for path, said in LOOKED.findall(log)]


def texts_shown(entries, wanted):
    """The entries a menu shows below the heading of a sub-menu (a menu that
    slides in names the entry it belongs to first): the wanted texts, in
    their order."""
    texts = [text for text, _ in entries]
    if texts and texts[0] not in wanted:
        texts = texts[1:]
    return texts


def check(size, log, faults):
    read = menus_read(log)
    paths = [path for path, _ in read]
    wanted = ["Evaluation > RMS values and power", "Evaluation > RMS values and power > Voltage, mean values"]
    if paths != wanted:
        faults.append(f"{size}: the menus read were {paths}, not {wanted}")
        return
    entries = read[0][1]
    placeholders = [text for text, _ in entries if PLACEHOLDER.match(text)]
    if placeholders:
        faults.append(f"{size}: the RMS menu shows entries named by a word and a number: {placeholders}")
    shown = texts_shown(entries, RMS_MENU)
    if shown != RMS_MENU:
        faults.append(f"{size}: the RMS menu shows {shown}, not the message file's texts {RMS_MENU}")
    # A menu taller than the screen scrolls within it: no entry lies below
    # the screen's edge, out of the pointer's reach.
    for path, top, bottom, screen in ROWS.findall(log):
        if int(top) < 0 or int(bottom) > int(screen):
            faults.append(f"{size}: {path} took rows {top} to {bottom}, beyond the screen's {screen}")
    entries = read[1][1]
    shown = texts_shown(entries, VOLTAGE_MEAN)
    if shown != VOLTAGE_MEAN:
        faults.append(f"{size}: \"Voltage, mean values\" shows {shown}, not {VOLTAGE_MEAN}")
    dimmed = [text for text, off in entries if off and text in VOLTAGE_MEAN]
    if dimmed:
        faults.append(f"{size}: the recorded week's mean voltages, yet \"Voltage, mean values\" shows {dimmed} dimmed")


def play(source, build, size, desktop, folder):
    """Plays the RMS menu at one size: its faults and the menus it read."""
    program = program_folder(source, build, os.path.join(folder, "program"))
    recorded = os.path.join(program, "recorded")
    os.makedirs(recorded)
    subprocess.run(["tar", "xJf", WEEK, "-C", recorded], check=True, timeout=300)
    out = os.path.join(folder, "out")
    os.makedirs(out, exist_ok=True)
    variables = dict(RUN_OUT=out, RUN_PACE="0.3", PQ_PLAY_SHOTS=out, RECORDED=os.path.join(recorded, "enweek.def"))
    run, faults, counts = play_on(desktop, program, PLAY, variables, f"{size}: rms-menu.play")
    log = run.stdout + run.stderr
    if run.returncode == 0:
        check(size, log, faults)
    with open(os.path.join(out, "program.log"), "w") as kept:
        kept.write(log)
    keep_grabs(out, build, "evaluation-menus", size, counts, log)
    read = [f"{size}: {path}: " + ", ".join(text + (" (dimmed)" if dimmed else "") for text, dimmed in entries)
            for path, entries in menus_read(log)]
    return faults, "\n".join(read)


def main():
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    source, build = sys.argv[1], sys.argv[2]
    sizes = sys.argv[3:] or ["1024x768", "1280x1024"]
    return play_at_each_size(
        "evaluation_menus", build, sizes, functools.partial(play, source, build),
        f"at {', '.join(sizes)}: Evaluation > RMS values and power showed the message file's texts, its quantities' "
        "diagrams enabled by the data", under=os.path.join(build, "person-day-runs"))


if __name__ == "__main__":
    sys.exit(main())
