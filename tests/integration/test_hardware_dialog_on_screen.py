#!/usr/bin/env python3
"""The hardware dialog of a new definition played through real input on a
private X server with openbox (pq_desktop; velmora_player with
hardware_dialog/hardware.play, every step once through the X server) at each
screen size asked, from a program folder as the build makes it, set up for
both recorder generations (program type 3): File > New definition, the
settings editor's First generation button (the dialog dims its Digital
button for a second-generation recorder, which has no digital inputs), its
Hardware button, the Digital page button, the Analog page button, Cancel.

Checked on the grabs of the X screen alone, by their pixels:
- the dialog's first label stands whole inside the dialog, under its title
  bar;
- the analog page: a row of five headings, each starting where its column
  starts (the channel names, the quantity, sensor and scale factor fields,
  the coupling switches: the columns found by what the first channel row
  draws) and ending before the next column; over each group of four rows a
  row of two texts standing at the first two columns; every channel row
  shows a name in its quantity field;
- the digital page: its table's headings each inside one column of the
  table (the columns found by the table's grid lines);
- the pages switched by their buttons: after Digital the dialog shows
  otherwise than when it opened, after Analog again as when it opened.

The grabs are kept in BUILD_DIR/display-shots as "hardware-<size>-*.png".
Skipped (exit 77) only where Xvfb or openbox is not installed. PQ_KEEP_TEMP=1
keeps the temporary folder of the run.

usage: test_hardware_dialog_on_screen.py SOURCE_DIR BUILD_DIR WIDTHxHEIGHT...
"""
import functools
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from test_scripts_run import png_pixels  # noqa: E402
from screen_sizes import keep_grabs, play_at_each_size, play_on, program_folder  # noqa: E402

PLAY = os.path.join(HERE, "hardware_dialog", "hardware.play")
GRABS = ["hw-1-opened.png", "hw-1-analog.png", "hw-2-digital-dialog.png", "hw-2-digital.png",
         "hw-3-analog-dialog.png", "hw-3-analog.png"]
# Text is drawn black: a pixel this dark is ink, a field's grey border is not.
INK = 240
# Words of one heading lie closer than this; two headings farther apart.
WORD_GAP = 10
# How far a heading may start from its column's left edge.
SLACK = 6


class Picture:
    def __init__(self, path):
        with open(path, "rb") as f:
            read = png_pixels(f.read())
        if isinstance(read, str):
            raise ValueError(f"{os.path.basename(path)} {read}")
        self.width, self.height, self.step, self.rows = read
        counts = {}
        for row in self.rows[::4]:
            for x in range(0, self.width, 4):
                pixel = self.pixel(row, x)
                counts[pixel] = counts.get(pixel, 0) + 1
        self.background = max(counts, key=counts.get)

    def pixel(self, row, x):
        at = x * self.step
        return row[at], row[at + 1], row[at + 2]

    def ink(self, x, y):
        return sum(self.pixel(self.rows[y], x)) < INK

    def marked(self, x, y):
        return self.pixel(self.rows[y], x) != self.background

    def white(self, y):
        return any(self.pixel(self.rows[y], x) == (255, 255, 255) for x in range(self.width))

    def bands(self, left=0, right=None):
        """Runs of rows that draw anything between left and right: (top,
        bottom past the end, holds a white field)."""
        right = self.width if right is None else right
        out, top = [], None
        for y in range(self.height + 1):
            drawn = y < self.height and any(self.marked(x, y) for x in range(left, right))
            if drawn and top is None:
                top = y
            elif not drawn and top is not None:
                out.append((top, y, any(self.white(r) for r in range(top, y))))
                top = None
        return out

    def runs(self, top, bottom, test, gap):
        """The columns of pixels between top and bottom that pass the test,
        joined into runs across gaps narrower than gap: (left, right)."""
        xs = [x for x in range(self.width) if any(test(x, y) for y in range(top, bottom))]
        out = []
        for x in xs:
            if out and x - out[-1][1] < gap:
                out[-1][1] = x + 1
            else:
                out.append([x, x + 1])
        return [tuple(r) for r in out]


def inner(bands):
    """The bands inside the page's own frame: without a first or last band
    that touches the picture's edge (a frame line)."""
    return [b for b in bands if b[1] - b[0] > 2]


def analog_faults(path):
    pic = Picture(path)
    name = os.path.basename(path)
    bands = inner(pic.bands(1, pic.width - 1))
    rows = [b for b in bands if b[2]]
    if len(rows) != 8:
        return [f"{name}: {len(rows)} rows of fields where the page has 8 channels: {bands}"]
    texts_before = [b for b in bands if not b[2] and b[1] <= rows[0][0]]
    if len(texts_before) < 2:
        return [f"{name}: no row of headings and of group texts above the first channel: {bands}"]
    headings, group1 = texts_before[-2], texts_before[-1]
    group2 = [b for b in bands if not b[2] and rows[3][1] <= b[0] and b[1] <= rows[4][0]]
    columns = pic.runs(rows[0][0], rows[0][1], pic.marked, 8)
    faults = []
    if len(columns) != 5:
        return [f"{name}: the first channel row draws {len(columns)} columns where it has 5: {columns}"]
    found = pic.runs(headings[0], headings[1], pic.ink, WORD_GAP)
    if len(found) != 5:
        faults.append(f"{name}: the heading row shows {len(found)} headings where the page has 5 columns: {found}")
    else:
        for k, ((left, right), (cleft, _)) in enumerate(zip(found, columns)):
            after = columns[k + 1][0] if k + 1 < len(columns) else pic.width
            if abs(left - cleft) > SLACK or right > after:
                faults.append(f"{name}: heading {k + 1} spans x {left}-{right}, its column starts at {cleft} "
                              f"and the next at {after}")
    for which, band in (("first", group1), ("second", group2[0] if group2 else None)):
        if band is None:
            faults.append(f"{name}: no group texts over the {which} group of channels")
            continue
        texts = pic.runs(band[0], band[1], pic.ink, WORD_GAP)
        if len(texts) != 2 or any(abs(t[0] - c[0]) > SLACK for t, c in zip(texts, columns)):
            faults.append(f"{name}: the {which} group's texts {texts} do not stand at the columns {columns[:2]}")
    quantity = columns[1]
    for n, (top, bottom, _) in enumerate(rows, start=1):
        if not any(pic.ink(x, y) for y in range(top + 2, bottom - 2) for x in range(quantity[0] + 2, quantity[1] - 2)):
            faults.append(f"{name}: channel {n} shows no name in its quantity field")
    return faults


def digital_faults(path):
    pic = Picture(path)
    name = os.path.basename(path)
    bands = inner(pic.bands(1, pic.width - 1))
    if not bands:
        return [f"{name}: the page draws nothing"]
    table_top, table_bottom, _ = bands[0]
    # The grid's vertical lines: columns of pixels drawn on nearly every row
    # of the table's body (past its heading row).
    body = range(table_top + 30, table_bottom - 20)
    lines = [x for x in range(pic.width)
             if sum(pic.marked(x, y) and pic.pixel(pic.rows[y], x) != (255, 255, 255) for y in body) > 0.9 * len(body)]
    separators = []
    for x in lines:
        if not separators or x - separators[-1][1] > 1:
            separators.append([x, x + 1])
        else:
            separators[-1][1] = x + 1
    heading_row = next((b for b in pic.bands(1, pic.width - 1) if b[0] >= table_top), None)
    heads = []
    for y0 in range(table_top, table_top + 30):
        if any(pic.ink(x, y0) for x in range(pic.width)):
            heads = pic.runs(y0, min(y0 + 16, table_bottom), pic.ink, WORD_GAP)
            break
    if len(separators) < 3 or len(heads) < 2:
        return [f"{name}: the table's grid lines {separators} or its headings {heads} not found ({heading_row})"]
    faults = []
    for left, right in heads:
        if not any(a[1] <= left and right <= b[0] for a, b in zip(separators, separators[1:])):
            faults.append(f"{name}: a heading at x {left}-{right} is not inside one column of the table "
                          f"(grid lines at {[s[0] for s in separators]})")
    return faults


def same(a, b):
    pa, pb = Picture(a), Picture(b)
    return (pa.width, pa.height, pa.rows) == (pb.width, pb.height, pb.rows)


def dialog_faults(shots):
    opened = os.path.join(shots, "hw-1-opened.png")
    pic = Picture(opened)
    faults = []
    # The first label (the measuring system's) stands whole under the title bar.
    band = next(iter(pic.bands(0, pic.width // 3)), None)
    if band is None or band[0] < 2 or band[2]:
        faults.append(f"hw-1-opened.png: the dialog's first label starts at its top edge, cut by the title bar: {band}")
    if same(opened, os.path.join(shots, "hw-2-digital-dialog.png")):
        faults.append("the dialog shows the same after its Digital button as when it opened")
    if not same(opened, os.path.join(shots, "hw-3-analog-dialog.png")):
        faults.append("the dialog shows otherwise after its Analog button than when it opened")
    return faults


def play(source, build, size, desktop, folder):
    program = program_folder(source, build, os.path.join(folder, "program"))
    shots = os.path.join(folder, "shots")
    os.makedirs(shots, exist_ok=True)
    # The program set up for both recorder generations, so that its settings
    # editor offers the first, whose recorders have digital inputs.
    with open(os.path.join(program, "program.ini"), "a") as ini:
        ini.write("[PROGRAM]\nCurrentType=3\n")
    variables = dict(RUN_OUT=shots, RUN_PACE="0", PQ_PLAY_SHOTS=os.path.join(build, "display-shots"))
    run, faults, counts = play_on(desktop, program, PLAY, variables, size)
    missing = [name for name in GRABS if not os.path.isfile(os.path.join(shots, name))]
    faults += [f"{size}: no grab {name}" for name in missing]
    if not missing:
        for check, name in ((analog_faults, "hw-1-analog.png"), (digital_faults, "hw-2-digital.png"),
                            (analog_faults, "hw-3-analog.png")):
            faults += [f"{size}: {fault}" for fault in check(os.path.join(shots, name))]
        faults += [f"{size}: {fault}" for fault in dialog_faults(shots)]
    keep_grabs(shots, build, "hardware", size, counts, run.stdout)
    return faults, run.stdout + run.stderr


def main():
    source, build, sizes = sys.argv[1], sys.argv[2], sys.argv[3:]
    return play_at_each_size(
        "hardware_dialog_on_screen", build, sizes, functools.partial(play, source, build),
        f"at {', '.join(sizes)}: the hardware dialog's pages switched by their buttons, the analog page's headings "
        "over its columns and its group texts over its groups, every channel named, the digital page's headings "
        "inside its table's columns, as the screen showed them")


if __name__ == "__main__":
    sys.exit(main())
