#!/usr/bin/env python3
"""A person's day on the PC program, played through real input on a private
X server with openbox (velmora_player, the play files beside this script):
so far its first part, day-1.play: start, a new station, File > New
definition from the default, the event thresholds (tab 2) and the EN 50160
limits (tab 3) typed, the definition saved. The saved definition must hold
the typed limits, the station file the new station, and every step a
screenshot, kept in BUILD_DIR/display-shots as "person-day-<size>-*.png".

Run by hand (not yet part of the suite: the day's later parts, with the
recorder, are still to be played). Skipped (exit 77) where Xvfb or openbox
cannot start.

usage: test_person_day_on_screen.py SOURCE_DIR BUILD_DIR [WIDTHxHEIGHT...]
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_scripts_run_on_screen import SKIPPED, Desktop  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
# What the day's first part types, and where the saved definition keeps it.
TYPED = {"DipThreshold": 85.0, "SwellThreshold": 115.0, "VFall": 92.0, "Overvoltage": 108.0}
SHOTS = ["day-01-start.png", "day-02-station.png", "day-04-new-definition.png", "day-05-tab2.png", "day-06-tab3.png"]


def definition_values(path):
    """Key lines followed by their value lines, as the definition file holds them."""
    lines = [line.strip() for line in open(path, encoding="latin-1")]
    values = {}
    for key, value in zip(lines, lines[1:]):
        if key in TYPED:
            try:
                values.setdefault(key, float(value))
            except ValueError:
                pass
    return values


def play(source, build, size, workdir):
    desktop = Desktop(size)
    if desktop.why:
        return None, [desktop.why]
    faults = []
    try:
        program = os.path.join(workdir, size, "program")
        out = os.path.join(workdir, size, "out")
        os.makedirs(out)
        subprocess.run(["bash", os.path.join(source, "scripts", "program-folder"), os.path.join(build, "velmora"),
                        program], check=True, stdout=subprocess.DEVNULL, timeout=300)
        os.symlink(out, os.path.join(program, "out"))
        with open(os.path.join(program, "program.ini"), "w") as ini:
            ini.write("[PROGRAM]\nCurrentType=3\n")
        env = dict(desktop.env(), RUN_OUT=out, RUN_PACE="0.3")
        env.pop("PQ_HEADLESS", None)
        run = subprocess.run([os.path.join(program, "velmora_player"), os.path.join(HERE, "person_day", "day-1.play")],
                             cwd=program, env=env, capture_output=True, text=True, timeout=900)
        log = run.stderr
        if run.returncode != 0:
            faults.append(f"{size}: the player stopped ({run.returncode}): {run.stdout.strip()}")
        if "the steps go through the run-time's test driver" in log:
            faults.append(f"{size}: the player did not play through the X server")
        saved = os.path.join(out, "day.def")
        if os.path.isfile(saved):
            got = definition_values(saved)
            for key, want in TYPED.items():
                if got.get(key) != want:
                    faults.append(f"{size}: the saved definition holds {key} = {got.get(key)}, typed {want}")
        else:
            faults.append(f"{size}: no definition was saved")
        stations = os.path.join(program, "station.ini")
        listed = open(stations, errors="replace").read() if os.path.isfile(stations) else ""
        if not any(f"StationName = {name}\n" in listed for name in ("Day", '"Day"')):
            faults.append(f"{size}: the station list holds no station \"Day\"")
        shots = os.path.join(build, "display-shots")
        os.makedirs(shots, exist_ok=True)
        for name in SHOTS:
            if os.path.isfile(os.path.join(out, name)):
                shutil.copyfile(os.path.join(out, name), os.path.join(shots, f"person-day-{size}-{name}"))
            else:
                faults.append(f"{size}: no screenshot {name}")
        return log, faults
    finally:
        desktop.stop()


def main():
    source, build = sys.argv[1], sys.argv[2]
    sizes = sys.argv[3:] or ["1024x768", "1920x1080"]
    workdir = tempfile.mkdtemp(prefix="person_day_on_screen.")
    try:
        faults = []
        for size in sizes:
            log, said = play(source, build, size, workdir)
            if log is None:
                print("skipped: no desktop to play on:", "; ".join(said))
                return SKIPPED
            faults += said
        for fault in faults:
            print(fault)
        if faults:
            return 1
        print(f"the person's day (first part) played through real input at {', '.join(sizes)}: the typed limits "
              f"{TYPED} are in the saved definition")
        return 0
    finally:
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
