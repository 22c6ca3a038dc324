#!/usr/bin/env python3
"""The main window's status line with a connected recorder whose name is 40
characters long, played through real input on a private X server with
openbox (pq_desktop; velmora_player with status_line_on_screen/
connect.play, every step once through the X server) from a program folder
as the build makes it (the program's own defaults: its main window opens
over the whole screen), at each screen size asked, the widest first,
against the daemon and cv2app as scripts/run starts them
(scripts/recorder-start) on a loopback address of the test's own.

The status line is grabbed from the X screen at each size. Its texts stand
apart as the fields' blanks keep them (a gap of at least 8 pixels): each
text one field's, in one colour (labels black, values navy; two colours in
one text are two fields over each other), labels and values in turn. At
the widest size the whole line fits: its texts are the reference. At every
other size (800 x 600 is the narrowest main window) each label
("Station:", "Name:", "Address:", ...) shows pixel for pixel as there,
whole and in its order, each value begins as there (a value may give way
at its end), and the lamp shows as many green pixels as there (no field
runs under it). The program's log holds no fault (velmora/tools/
log_faults.py: no size set below zero). The grabs are kept in
BUILD_DIR/display-shots as "status-line-<size>-*.png".

Skipped (exit 77) only where Xvfb or openbox is not installed; a desktop
that does not come up fails it. PQ_KEEP_TEMP=1 keeps the temporary folder.

usage: test_status_line_on_screen.py SOURCE_DIR BUILD_DIR WIDTHxHEIGHT...
"""
import os
import signal
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "velmora", "tools"))
from loopback_address import cannot_listen, loopback_address  # noqa: E402
from log_faults import log_faults  # noqa: E402
from test_person_day_on_screen import Recorder  # noqa: E402
from test_scripts_run import png_pixels  # noqa: E402
from screen_sizes import keep_grabs, play_at_each_size, play_on, program_folder  # noqa: E402

PLAY = os.path.join(HERE, "status_line_on_screen", "connect.play")
RECORDER_NAME = "NORTHBAYSUBSTATIONFEEDER7RECORDERUNIT001"
# The recorder's loopback address (tests/support/README.md).
ADDRESS_NUMBER = 51
# Blanks between two fields' texts are at least four; within one text a
# single blank is a few pixels.
FIELD_GAP = 8
# The columns of a value compared with the reference: its first characters.
VALUE_START = 30


def ink(pixel, background):
    """'label' for black text, 'value' for navy text, None for background."""
    r, g, b = pixel[:3]
    if sum(background[:3]) - (r + g + b) < 150:
        return None
    return "value" if b - r > 40 else "label"


def texts(path):
    """The status line's texts as the grab shows them, left to right: their
    kind ('label', 'value' or 'both'), columns and pixels; the lamp's green
    pixel count; or a text saying why the grab cannot be read."""
    with open(path, "rb") as picture:
        read = png_pixels(picture.read())
    if isinstance(read, str):
        return read
    width, height, step, rows = read
    pixel = [[rows[y][x * step:x * step + 3] for x in range(width)] for y in range(height)]
    colours = {}
    for line in pixel:
        for p in line:
            colours[p] = colours.get(p, 0) + 1
    background = max(colours, key=colours.get)
    green = sum(1 for line in pixel for p in line if p[1] > 150 and p[1] - p[0] > 80 and p[1] - p[2] > 80)
    # The lamp and its surround stand at the right end: the texts end before
    # the first green column less the surround's margin.
    green_columns = [x for x in range(width) if any(pixel[y][x][1] - pixel[y][x][0] > 80 for y in range(height))]
    end = (green_columns[0] - 12) if green_columns else width
    column_kinds = []
    for x in range(end):
        kinds = {ink(pixel[y][x], background) for y in range(height)} - {None}
        column_kinds.append(kinds)
    found, start, gap, kinds = [], None, 0, set()
    for x in range(end + 1):
        here = column_kinds[x] if x < end else set()
        if here:
            if start is None:
                start, kinds = x, set()
            kinds |= here
            gap, last = 0, x
        elif start is not None:
            gap += 1
            if gap >= FIELD_GAP or x == end:
                kind = kinds.pop() if len(kinds) == 1 else "both"
                columns = [tuple(pixel[y][c] for y in range(height)) for c in range(start, last + 1)]
                found.append((kind, start, last + 1, columns))
                start = None
    return found, green


def compare(size, shown, reference):
    """Faults of the grab at one size against the reference's."""
    texts_here, green_here = shown
    texts_there, green_there = reference
    faults = []
    for kind, left, right, _ in texts_here:
        if kind == "both":
            faults.append(f"{size}: a label and a value over each other at x {left}..{right}")
    if green_here != green_there:
        faults.append(f"{size}: the lamp shows {green_here} green pixels, {green_there} where the line fits")
    if len(texts_here) != len(texts_there):
        faults.append(f"{size}: {len(texts_here)} texts on the status line, {len(texts_there)} where it fits: "
                      f"{[(k, l, r) for k, l, r, _ in texts_here]}")
        return faults
    for n, (here, there) in enumerate(zip(texts_here, texts_there)):
        if here[0] != there[0]:
            faults.append(f"{size}: text {n + 1} is a {here[0]}, a {there[0]} where the line fits")
        elif here[0] == "label" and here[3] != there[3]:
            faults.append(f"{size}: label {n + 1} at x {here[1]}..{here[2]} differs from its whole text "
                          f"({there[2] - there[1]} pixels wide where the line fits, {here[2] - here[1]} here)")
        elif here[0] == "value" and here[3][:VALUE_START] != there[3][:VALUE_START]:
            faults.append(f"{size}: value {n + 1} at x {here[1]}..{here[2]} does not begin as where the line fits")
    return faults


def play(source, build, size, desktop, address, folder):
    """Plays the connection at one size: the grab's texts or faults."""
    program = program_folder(source, build, os.path.join(folder, "program"))
    out = os.path.join(folder, "out")
    os.makedirs(out, exist_ok=True)
    variables = dict(RUN_OUT=out, RUN_PACE="0.3", PQ_PLAY_SHOTS=out, RUN_ADDRESS=address, RECORDER_NAME=RECORDER_NAME)
    run, faults, counts = play_on(desktop, program, PLAY, variables, size)
    faults += [f"{size}: {fault}" for fault in log_faults(run.stderr)]
    with open(os.path.join(out, "program.log"), "w") as log:
        log.write(run.stdout + run.stderr)
    keep_grabs(out, build, "status-line", size, counts, run.stdout)
    grab = os.path.join(out, "status.png")
    if not os.path.isfile(grab):
        return None, faults + [f"{size}: no grab of the status line"]
    shown = texts(grab)
    if isinstance(shown, str):
        return None, faults + [f"{size}: the grab of the status line {shown}"]
    return shown, faults


def main():
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    source, build = sys.argv[1], sys.argv[2]
    sizes = sorted(sys.argv[3:], key=lambda size: -int(size.split("x")[0]))
    address = loopback_address(ADDRESS_NUMBER)
    why = cannot_listen(address)
    if why:
        print(why)
        return 1
    recorder = Recorder(source, build, address)
    # The first size read, the widest, where the whole line fits: the texts
    # every other size is held against.
    reference = None

    def compared(size, desktop, folder):
        nonlocal reference
        shown, faults = play(source, build, size, desktop, address, folder)
        if shown is None:
            return faults, None
        said = (f"{size}: the status line's texts: " + ", ".join(f"{k} {l}..{r}" for k, l, r, _ in shown[0]) +
                f"; the lamp's green pixels: {shown[1]}")
        if reference is None:
            reference = shown
            if sum(1 for kind, *_ in shown[0] if kind == "value") < 4 or not shown[1]:
                faults.append(f"{size}: the status line shows no connected recorder")
        else:
            faults += compare(size, shown, reference)
        return faults, said

    try:
        if not recorder.root:
            print("the recorder did not start: " + " / ".join(recorder.said))
            return 1
        return play_at_each_size(
            "status_line_on_screen", build, sizes, compared,
            f"at {', '.join(sizes)}: the status line of a recorder named with {len(RECORDER_NAME)} characters shows "
            "its labels whole and apart, its values beginning as where it fits, the lamp uncovered")
    finally:
        recorder.stop()


if __name__ == "__main__":
    sys.exit(main())
