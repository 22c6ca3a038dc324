#!/usr/bin/env python3
"""The graph window's tool bar and the events graph, played through real
input on a private X server with openbox (pq_desktop; velmora_player with
graph_window_on_screen/events.play, every step once through the X server)
at each screen size asked, on the kept EN 50160 week: its events shown as
a graph, the tool bar and the graph grabbed from the screen, the screen
checked against the program's drawing (a menu bar outside its window,
labels of one axis closer than 8 pixels), the buttons at the bar's end
(Copy, Full size) clicked where they show.

Checked: the player played by the X server and reached every button it
clicked without turning the wheel (on a bar wider than its row it turns
the wheel to scroll them into view); the program's log holds no fault
(velmora/tools/log_faults.py); the grabs were written.
The grabs are kept in BUILD_DIR/display-shots as
"graph-window-<size>-*.png"; a step that fails keeps the screen there too.

Skipped (exit 77) only where Xvfb or openbox is not installed; a desktop
that does not come up fails it. PQ_KEEP_TEMP=1 keeps the temporary folder.

usage: test_graph_window_on_screen.py SOURCE_DIR BUILD_DIR WIDTHxHEIGHT...
"""
import functools
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "velmora", "tools"))
from log_faults import log_faults  # noqa: E402
from test_windows_on_screen import prepare  # noqa: E402
from screen_sizes import keep_grabs, play_at_each_size, play_on  # noqa: E402

PLAY = os.path.join(HERE, "graph_window_on_screen", "events.play")
SHOTS = ["tool-bar.png", "events-graph.png", "events-graph-drawn.png", "events-graph-screen.png",
         "full-size-screen.png"]


def play(source, build, size, desktop, folder):
    program, week, shots = prepare(source, build, folder)
    variables = dict(WEEK=week, SHOTS=shots, RUN_PACE="0", PQ_PLAY_SHOTS=os.path.join(build, "display-shots"))
    run, faults, counts = play_on(desktop, program, PLAY, variables, size, timeout=1200)
    if counts[3]:
        faults.append(f"{size}: the player turned the wheel {counts[3]} times to reach what it clicked")
    faults += [f"{size}: no grab {name}" for name in SHOTS if not os.path.isfile(os.path.join(shots, name))]
    faults += [f"{size}: {fault}" for fault in log_faults(run.stderr)]
    keep_grabs(shots, build, "graph-window", size, counts, run.stdout)
    return faults, run.stdout + run.stderr


def main():
    source, build, sizes = sys.argv[1], sys.argv[2], sys.argv[3:]
    return play_at_each_size("graph_window_on_screen", build, sizes, functools.partial(play, source, build))


if __name__ == "__main__":
    sys.exit(main())
