#!/usr/bin/env python3
"""The windows a person reads, played through real input on a private X
server with openbox (pq_desktop; velmora_player with windows_on_screen/
windows.play, every step once through the X server) at each screen size
asked, on the kept EN 50160 week: the settings editor's description table
read to its last row by the wheel, the text report window read to its last
line by its scroll bar, by the wheel and by Ctrl+End, the value table to its
last row (each time the line's text found in a grab of the X screen, its
pixels the renderer's), the report window and the EN 50160 panel closed by
a click on their Close buttons (both fit the main window's area, so the
buttons show; neither panel is loaded afterwards), the event table's menu
bar hidden once the event table is dragged aside and the evaluation window
raised by a click on the part of its title bar that shows, the evaluation
window moved by a drag of its title bar, in front. The play's "check" steps
grab the X screen where tab 3 of the limits, the EN 50160 panel, the text
report, the RMS graph, the event table and the evaluation window over it
show, and fail on what the screen shows that the program does not draw (a
menu bar over another window) and on labels of one axis closer than 8
pixels. The player must say it plays by the X server. The grabs are kept in
BUILD_DIR/display-shots as "windows-<size>-*.png"; a step that fails keeps
the screen there too ("play-*.png").

Skipped (exit 77) only where Xvfb or openbox is not installed; a desktop
that does not come up fails it. PQ_KEEP_TEMP=1 keeps the temporary folder
of the run.

usage: test_windows_on_screen.py SOURCE_DIR BUILD_DIR WIDTHxHEIGHT...
"""
import functools
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from screen_sizes import keep_grabs, play_at_each_size, play_on, program_folder  # noqa: E402

PLAY = os.path.join(HERE, "windows_on_screen", "windows.play")
WEEK = os.path.join(HERE, "corpus", "en50160_week.tar.xz")
# The grabs the play keeps: each must have been written.
SHOTS = ["description-end-by-wheel.png", "tab3.png", "en50160.png", "report.png", "report-end-by-bar.png", "report-end-by-wheel.png",
         "report-end-by-keys.png", "rms.png", "value-table-end.png", "event-table.png",
         "evaluation-over-event-table.png", "evaluation-moved.png"]

# The panels a click on their Close buttons closed, and the player's list.
CLOSED = ["PROTTEXT", "PROTOKOLL"]
LISTED = re.compile(r"^panel (\S+)", re.M)


def prepare(source, build, folder):
    """A program folder with the week unpacked beside it and the reports'
    folders inside the run's folder."""
    program, week, shots = (os.path.join(folder, name) for name in ("program", "week", "shots"))
    program_folder(source, build, program)
    for made in (week, shots, os.path.join(program, "temp")):
        os.makedirs(made, exist_ok=True)
    subprocess.run(["tar", "xJf", WEEK, "-C", week], check=True, timeout=300)
    with open(os.path.join(program, "program.ini"), "a") as ini:
        ini.write(f"[PROGRAM]\nCurrentType=3\n[EXPORT]\nTempPath={os.path.join(program, 'temp')}\n"
                  f"Export_ArchivePath={folder}\nExcelExport_ArchivePath={folder}\n")
    return program, week, shots


def play(source, build, size, desktop, folder):
    """Plays the windows at one size: its faults and the player's output."""
    program, week, shots = prepare(source, build, folder)
    variables = dict(WEEK=week, SHOTS=shots, RUN_PACE="0", PQ_PLAY_SHOTS=os.path.join(build, "display-shots"))
    run, faults, counts = play_on(desktop, program, PLAY, variables, size, timeout=1200)
    faults += [f"{size}: no grab {name}" for name in SHOTS if not os.path.isfile(os.path.join(shots, name))]
    # The play lists the loaded panels once the two Close buttons are clicked.
    listed = LISTED.findall(run.stdout)
    if not listed:
        faults.append(f"{size}: the player listed no panels")
    faults += [f"{size}: {name} is still loaded after a click on its Close button" for name in CLOSED if name in listed]
    keep_grabs(shots, build, "windows", size, counts, run.stdout)
    return faults, run.stdout + run.stderr


def main():
    source, build, sizes = sys.argv[1], sys.argv[2], sys.argv[3:]
    return play_at_each_size("windows_on_screen", build, sizes, functools.partial(play, source, build))


if __name__ == "__main__":
    sys.exit(main())
