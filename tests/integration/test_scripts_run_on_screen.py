#!/usr/bin/env python3
"""scripts/run played through real input on a desktop, beside the same run
headless: a private X server (Xvfb) of each screen size asked, with a window
manager (openbox, started by pq_desktop as the display tests start theirs),
and every step of the player sent through the X server once, as a person
does it: clicks, keys and menu picks where things show, popups and file
choosers answered by their buttons and fields. The player must say that it
plays by the X server; every step of scripts/run.play,
scripts/run-download.play and scripts/run-evaluate.play finds its control on
the screen (the player stops naming the panel, the control and what the
screen showed otherwise, the screen kept in BUILD_DIR/display-shots, and the
run fails); the output folder holds what the headless run leaves, the summary printed from the report holds the scenario's figures
(the checks of test_scripts_run.py) and its figures are those of the
headless run on the same scenario: the same share of intervals covered, the
same 95 % values and the same events. It prints how many steps, clicks,
keys and wheel turns the player needed.

Skipped (exit 77) where Xvfb or openbox cannot start. PQ_KEEP_TEMP=1 keeps
the temporary folder of the run.

usage: test_scripts_run_on_screen.py SOURCE_DIR BUILD_DIR WIDTHxHEIGHT...
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_scripts_run as headless  # noqa: E402
from kept_folder import remove_unless_kept  # noqa: E402
from loopback_address import cannot_listen, loopback_address  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "platform", "cvi", "display", "tests"))
from desktop import SKIPPED, Desktop, outcome  # noqa: E402

# The player's first line, the popups it met and its last when it played
# every step.
PLAYS = re.compile(r"^velmora_player: plays (\S+) (.*)$", re.M)
MET = re.compile(r"^velmora_player: (popup .*)$", re.M)
PLAYED = re.compile(r"^velmora_player: played the (\d+) steps of \S+ with (\d+) clicks, (\d+) keys, (\d+) wheel turns, "
                    r"(\d+) popups$", re.M)


def by_the_x_server(output, what):
    """Faults unless every play file was played by the X server (the
    player's first line says how it plays), and the counts of its steps,
    clicks, keys, wheel turns and popups."""
    faults = [f"{what}: {name} was played {how}" for name, how in PLAYS.findall(output)
              if not how.startswith("by the X server on DISPLAY ")]
    if not PLAYS.findall(output):
        faults.append(f"{what}: the player never said how it plays")
    counts = [sum(int(played[k]) for played in PLAYED.findall(output)) for k in range(5)]
    return faults, counts


def popups_met(output):
    """The popups the player met, one a line as it said them."""
    return MET.findall(output)


def counted(counts):
    return f"{counts[0]} steps, {counts[1]} clicks, {counts[2]} keys, {counts[3]} wheel turns, {counts[4]} popups"


# The summary's five lines; the coverage line's span depends on when the
# measurement started, which a run on the screen may do a little later: its
# share of intervals counts, its span is checked against the run's own start.
SUMMARY = re.compile(r"^(coverage|voltage|harmonics|supply|events): +(.*)$", re.M)


def figures(output):
    lines = dict(SUMMARY.findall(output))
    if "coverage" in lines:
        lines["coverage"] = lines["coverage"].split("%")[0] + "%"
    return lines


# An event's depth and duration as the simulated recorder samples them vary
# a little from run to run (a hundredth of a volt, a tenth of a millisecond,
# the headless run's own against itself): the events agree when they list
# the same kinds and counts on the same phases, their depths within 1 % of
# the nominal voltage and their durations within a half cycle, as
# test_scripts_run.py holds them against the scenario.
EVENT_FIGURE = re.compile(r"([\d.]+)( V|ms)")


def events_agree(got, want):
    def shape(line):
        return EVENT_FIGURE.sub(r"#\2", line)
    if got is None or shape(got) != shape(want):
        return False
    return all(abs(float(a) - float(b)) <= (headless.NOMINAL * 0.01 if unit == " V" else 10)
               for (a, unit), (b, _) in zip(EVENT_FIGURE.findall(got), EVENT_FIGURE.findall(want)))


def start_run(source, build, workdir, name, desktop, address):
    """scripts/run as test_scripts_run.py starts it, on the desktop given or
    headless, its recorder on the address given at port 30000."""
    outputs = os.path.join(workdir, name)
    env = dict(desktop.env() if desktop else os.environ, RUN_NO_BUILD="1", BUILD_DIR=build, RUN_SECONDS="30",
               PQ_SIM=os.path.join(workdir, "scenario"), PQ_SIM_SPEED="20", RUN_OUT=outputs, RUN_PACE="0",
               RUN_ADDRESS=address, PQ_PLAY_SHOTS=os.path.join(build, "display-shots"))
    env.pop("PQ_ROOT", None)
    env.pop("RUN_PORT", None)
    if not desktop:
        env.pop("DISPLAY", None)
        env["PQ_HEADLESS"] = "1"
    else:
        # The private X server has no desktop that shows documents: a viewer
        # that takes them and shows nothing stands in for one, as the
        # headless run opens none either.
        env["PQ_DOCUMENT_VIEWER"] = "true"
    log = open(os.path.join(workdir, name + ".log"), "w+")
    return subprocess.Popen([os.path.join(source, "scripts", "run")], env=env, stdout=log,
                            stderr=subprocess.STDOUT), log, outputs


def finished(run, what):
    process, log, outputs = run
    try:
        process.wait(timeout=900)
    except subprocess.TimeoutExpired:
        process.terminate()
        process.wait()
    log.seek(0)
    output = log.read()
    log.close()
    faults = [] if process.returncode == 0 else [f"{what}: run ended with {process.returncode}"]
    return output, outputs, faults


def main():
    source, build, sizes = sys.argv[1], sys.argv[2], sys.argv[3:]
    desktops = {size: Desktop(size, build) for size in sizes}
    workdir = tempfile.mkdtemp(prefix="scripts_run_on_screen.")
    try:
        unplayed = [(size, d.why) for size, d in desktops.items() if d.why]
        broken = [f"{size}: {d.fault}" for size, d in desktops.items() if d.fault]
        if unplayed or broken:
            return outcome(broken, unplayed, played=False)
        with open(os.path.join(workdir, "scenario"), "w") as out:
            out.write(headless.SCENARIO)
        # The runs side by side: each has its own private root and X server,
        # and its recorder listens as an installed one does for the program's
        # defaults, at port 30000, on a loopback address of its own (the
        # free-port rule gives way here: the program reaches it without a
        # port in its settings).
        addresses = {"headless": loopback_address(22)}
        addresses.update((size, loopback_address(23 + i)) for i, size in enumerate(sizes))
        taken = [why for why in map(cannot_listen, addresses.values()) if why]
        if taken:
            print("\n".join(taken))
            return 1
        runs = {"headless": start_run(source, build, workdir, "headless", None, addresses["headless"])}
        for size, desktop in desktops.items():
            runs[size] = start_run(source, build, workdir, size, desktop, addresses[size])
        results = {what: finished(run, what) for what, run in runs.items()}
        faults = []
        played = {}
        reference, _, faults_headless = results["headless"]
        faults += faults_headless
        want = figures(reference)
        if sorted(want) != ["coverage", "events", "harmonics", "supply", "voltage"]:
            faults.append(f"the headless run printed the summary lines {sorted(want)}")
        for size in sizes:
            output, outputs, run_faults = results[size]
            faults += run_faults
            said = [line for line in output.splitlines() if ".play: line " in line]
            faults += [f"{size}: {line}" for line in said]
            how, played[size] = by_the_x_server(output, size)
            faults += how
            faults += [f"{size}: {f}" for f in headless.check_outputs(output, outputs)]
            faults += [f"{size}: {f}" for f in headless.check_summary_figures(output, outputs)]
            got = figures(output)
            for key in sorted(want):
                if got.get(key) != want[key] and not (key == "events" and events_agree(got.get(key), want[key])):
                    faults.append(f"{size}: {key}: {got.get(key)!r}, headless {want[key]!r}")
            faults += [f"{size}: {f}" for f in headless.check_clean(headless.root_of(output), "after the run")]
            shots = os.path.join(build, "display-shots")
            os.makedirs(shots, exist_ok=True)
            for name in headless.OUTPUTS:
                if name.endswith(".png") and os.path.isfile(os.path.join(outputs, name)):
                    shutil.copyfile(os.path.join(outputs, name), os.path.join(shots, f"scripts-run-{size}-{name}"))
        for fault in faults:
            print(fault)
        if faults:
            for what, (output, _, _) in results.items():
                print(f"==== {what}\n{output}")
            return 1
        for size in sizes:
            print(f"{size}: the player played by the X server: {counted(played[size])}")
            print(f"{size}: the popups met: " + ("; ".join(popups_met(results[size][0])) or "none"))
        print(f"scripts/run played through real input at {', '.join(sizes)}: every step found its control on the "
              f"screen and the summary's figures are the headless run's: {want}")
        return 0
    finally:
        for desktop in desktops.values():
            desktop.stop()
        remove_unless_kept(workdir)


if __name__ == "__main__":
    sys.exit(main())
