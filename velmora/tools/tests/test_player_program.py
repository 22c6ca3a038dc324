#!/usr/bin/env python3
"""The player on the real program, headless, in a copy of its program folder:
its first line says it plays headless; a play file that closes the start-up
dialog and takes a picture of the main window ends with status 0, says it
played its steps and leaves the picture; a step on a panel that is not
there ends with status 1 and a message naming its line, after the steps
before it were played; File > Exit in the last step that acts ends with
status 0, before a step still to come with status 1; a file that is no play file ends with status 2 before
the program starts, as does a display the player cannot use. An error the
play does not name (the connection to an address where no recorder
listens) fails the step that showed it with status 1, naming the popup's
title and text, headless and on a private desktop (pq_desktop), where the
screen is kept while it showed (only a machine without Xvfb or openbox
leaves that part out).

usage: test_player_program.py SOURCE_DIR PROGRAM_DIR
"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "platform", "cvi",
                                "display", "tests"))
from desktop import Desktop  # noqa: E402

# A connection to an address of this machine where no recorder listens.
UNANSWERED = ("click DEFDEF OK\nwait\nclick STARTUP CANCEL\nwait\nmenu Connection \"Velmora CX recorder\" \"Ethernet ...\"\n"
              "wait\nset CONNECT_NET ADDRESS 127.255.255.254\nclick CONNECT_NET OK\nwait\n")
UNNAMED = ('steps.play: line 8: click: popup "TCP/IP communication" showed, which the play does not name (it shows: '
           "Unable to connect")



def program_folder(root, build, into):
    """The program folder as it ships (scripts/program-folder)."""
    subprocess.run(["bash", os.path.join(root, "scripts", "program-folder"), build, into], check=True,
                   stdout=subprocess.DEVNULL, timeout=300)


def play(folder, text, display=None, desktop=None):
    with open(os.path.join(folder, "steps.play"), "w") as out:
        out.write(text)
    env = dict(os.environ, PQ_HEADLESS="1")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    if display:
        env.pop("PQ_HEADLESS")
        env["DISPLAY"] = display
    if desktop:
        env = dict(desktop.env(), PQ_PLAY_SHOTS=os.path.join(folder, "out"))
    run = subprocess.run([os.path.join(folder, "velmora_player"), "steps.play"], cwd=folder, env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=300)
    return run.returncode, run.stdout


def main():
    faults = []
    with tempfile.TemporaryDirectory(prefix="velmora_player.") as folder:
        program_folder(sys.argv[1], sys.argv[2], folder)
        os.mkdir(os.path.join(folder, "out"))
        status, said = play(folder, "click DEFDEF OK\nwait\nshot PANEL out/main.png\n")
        picture = os.path.join(folder, "out", "main.png")
        if status != 0 or said != ("velmora_player: plays steps.play headless, through the run-time's test driver\n"
                                   "velmora_player: played the 3 steps of steps.play, 0 popups\n"):
            faults.append(f"good file: status {status}, said {said!r}")
        if not os.path.exists(picture) or open(picture, "rb").read(8) != b"\x89PNG\r\n\x1a\n":
            faults.append("good file: no picture of the main window")
        os.remove(picture)

        status, said = play(folder, "shot PANEL out/main.png\nclick NOPANEL GO\nshot PANEL out/late.png\n")
        if status != 1 or 'line 2: click: no panel "NOPANEL" is loaded' not in said:
            faults.append(f"missing panel: status {status}, said {said!r}")
        if not os.path.exists(picture) or os.path.exists(os.path.join(folder, "out", "late.png")):
            faults.append("missing panel: the steps before it were not played, or those after it were")

        # File > Exit in the last step that acts ends the play well; the
        # program ending itself before a step still to come does not.
        for steps, want_status, want in (
                ("click STARTUP CANCEL\nwait\nmenu File Exit\nwait\n", 0,
                 "velmora_player: played the 4 steps of steps.play, 0 popups"),
                ("click STARTUP CANCEL\nwait\nmenu File Exit\nwait\nshot PANEL out/late.png\n", 1,
                 "steps.play: the program ended by itself in step 3 of 5")):
            status, said = play(folder, steps)
            if status != want_status or want not in said:
                faults.append(f"File > Exit: status {status}, said {said!r}, not {want_status} and {want!r}")

        status, said = play(folder, "wait\nfly away\n")
        if status != 2 or 'steps.play: line 2: unknown step "fly"' not in said:
            faults.append(f"no play file: status {status}, said {said!r}")

        # An error the play does not name fails the step, naming it; on the
        # screen the grab of it is kept. Each from the program's defaults.
        program_folder(sys.argv[1], sys.argv[2], folder)
        status, said = play(folder, UNANSWERED)
        if status != 1 or UNNAMED not in said:
            faults.append(f"an error not named, headless: status {status}, said {said!r}")
        desktop = Desktop("1024x768", os.path.dirname(sys.argv[2]))
        try:
            if desktop.fault:
                faults.append(f"an error not named, on the screen: {desktop.fault}")
            elif desktop.why:
                print(f"an error not named, on the screen: not played: {desktop.why}")
            else:
                program_folder(sys.argv[1], sys.argv[2], folder)
                status, said = play(folder, UNANSWERED, desktop=desktop)
                kept = os.path.join(folder, "out", "play-popup.png")
                if status != 1 or UNNAMED not in said or "the screen then: " + kept not in said:
                    faults.append(f"an error not named, on the screen: status {status}, said {said!r}")
                if not os.path.isfile(kept):
                    faults.append("an error not named, on the screen: no grab of it was kept")
        finally:
            desktop.stop()

        # A display named that cannot be opened: no silent play through the
        # test driver instead.
        status, said = play(folder, "wait\n", display=":9999")
        if status != 2 or "steps.play: the windows cannot be played: " not in said:
            faults.append(f"no display: status {status}, said {said!r}")
    for fault in faults:
        print(fault)
    if not faults:
        print("the player played the steps on the program and named the line of a wrong one")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
