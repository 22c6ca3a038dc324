#!/usr/bin/env python3
"""The player on the real program, headless, in a copy of its program folder:
its first line says it plays headless; a play file that closes the start-up
dialog and takes a picture of the main window ends with status 0, says it
played its steps and leaves the picture; a step on a panel that is not
there ends with status 1 and a message naming its line, after the steps
before it were played; File > Exit in the last step that acts ends with
status 0, before a step still to come with status 1; a file that is no play file ends with status 2 before
the program starts, as does a display the player cannot use.

usage: test_player_program.py PROGRAM_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = {"Makefile", "velmora"}


def program_folder(source, into):
    for name in os.listdir(source):
        path = os.path.join(source, name)
        if os.path.isfile(path) and name not in SKIP and not name.endswith((".cmake", ".a")):
            shutil.copy2(path, into)
    shutil.copytree(os.path.join(source, "message"), os.path.join(into, "message"))


def play(folder, text, display=None):
    with open(os.path.join(folder, "steps.play"), "w") as out:
        out.write(text)
    env = dict(os.environ, PQ_HEADLESS="1")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    if display:
        env.pop("PQ_HEADLESS")
        env["DISPLAY"] = display
    run = subprocess.run([os.path.join(folder, "velmora_player"), "steps.play"], cwd=folder, env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=300)
    return run.returncode, run.stdout


def main():
    faults = []
    with tempfile.TemporaryDirectory(prefix="velmora_player.") as folder:
        program_folder(sys.argv[1], folder)
        os.mkdir(os.path.join(folder, "out"))
        status, said = play(folder, "click DEFDEF OK\nwait\nshot PANEL out/main.png\n")
        picture = os.path.join(folder, "out", "main.png")
        if status != 0 or said != ("velmora_player: plays steps.play headless, through the run-time's test driver\n"
                                   "velmora_player: played the 3 steps of steps.play\n"):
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
                ("click STARTUP CANCEL\nwait\nmenu File Exit\nwait\n", 0, "velmora_player: played the 4 steps of steps.play"),
                ("click STARTUP CANCEL\nwait\nmenu File Exit\nwait\nshot PANEL out/late.png\n", 1,
                 "steps.play: the program ended by itself in step 3 of 5")):
            status, said = play(folder, steps)
            if status != want_status or want not in said:
                faults.append(f"File > Exit: status {status}, said {said!r}, not {want_status} and {want!r}")

        status, said = play(folder, "wait\nfly away\n")
        if status != 2 or 'steps.play: line 2: unknown step "fly"' not in said:
            faults.append(f"no play file: status {status}, said {said!r}")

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
