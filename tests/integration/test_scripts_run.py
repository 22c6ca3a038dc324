#!/usr/bin/env python3
"""scripts/run on an existing build, on a clean 230 V scenario at 20 times
real time: the measurement it records and reads back holds per phase 230 V
samples 200 ms apart over the run's whole span in recorder time, where
every gap (values a slow reader lost on a loaded machine) is marked by the
lost-value bit on the value after it; the PC program played by the player
connects to the recorder, logs in, sends its definition, and after the
simulated minutes downloads the measurement with its transfer: the output
folder it lists holds the copied definition and the data and index files
of the 10-minute values and the 3-second harmonics, the pictures of the
program's windows and its log; the run
leaves no process and no temporary directory behind, whether it ends by
itself or is interrupted.

usage: test_scripts_run.py SOURCE_DIR BUILD_DIR
"""
import calendar
import os
import re
import shutil
import signal
import subprocess
import struct
import sys
import tempfile
import time


def started_by(root):
    """Processes whose environment names the run's private root."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as environ:
                if f"PQ_ROOT={root}".encode() in environ.read().split(b"\0"):
                    found.append(pid)
        except OSError:
            pass
    return found


def root_of(output):
    match = re.search(r"== starting pq_cv2_zavi on (\S+)/tmp/pq_sock", output)
    return match.group(1) if match else None


def check_clean(root, what):
    faults = []
    if root is None:
        return [f"{what}: the run did not say where it ran"]
    if os.path.exists(root):
        faults.append(f"{what}: {root} is left")
    left = started_by(root)
    if left:
        faults.append(f"{what}: processes left: {left}")
    return faults


SCENARIO = "[recorder]\ninputs = 8\nstart = 2026-01-04T00:00:00Z\n" + "".join(
    f"[input {n}]\nscale = 50\nrms = 230\nfrequency = 50\n" for n in range(3))
STEP = 0.2


def seconds(text):
    return calendar.timegm(time.strptime(text, "%Y-%m-%d %H:%M:%S"))


def check_summary(output):
    """The per-phase lines against the run's span as the script read the
    recorder clock (whole seconds): every 200 ms step between the start and
    the stop holds a sample or lies in a gap marked as lost."""
    faults = []
    span = re.search(r"== recorder clock \(UTC\): start sent (\S+ \S+), answered (\S+ \S+); "
                     r"stop sent (\S+ \S+), answered (\S+ \S+)", output)
    if not span:
        return ["run printed no span"]
    starting, started, stopping, stopped = (seconds(span.group(n)) for n in range(1, 5))
    rows = re.findall(r"^L(\d)\s+(\d+)\s+(\S+ \S+)\.(\d{3})\s+(\S+ \S+)\.(\d{3})\s+(\S+) V\s+(\d+)\s+(\d+)$",
                      output, re.M)
    if [int(row[0]) for row in rows] != [1, 2, 3]:
        return [f"run printed phases {rows}"]
    for phase, count, first, first_ms, last, last_ms, mean, missing, unmarked in rows:
        count, missing, unmarked = int(count), int(missing), int(unmarked)
        first = seconds(first) + int(first_ms) / 1000
        last = seconds(last) + int(last_ms) / 1000
        # Continuous but for marked losses: the samples and the steps missing
        # fill the span exactly, and no gap goes without the lost-value bit.
        if count + missing != round((last - first) / STEP) + 1:
            faults.append(f"L{phase}: {count} samples and {missing} missing from {first} to {last}")
        if unmarked:
            faults.append(f"L{phase}: {unmarked} gaps without the lost-value bit")
        # The span is the run's: the first sample within the start command,
        # the last within the stop command; the clock is read in whole
        # seconds, so each end is known to within a second plus a step.
        if not starting - STEP <= first <= started + 1 + STEP:
            faults.append(f"L{phase}: first sample at {first}, the run started in {starting}..{started}")
        if not stopping - STEP <= last <= stopped + 1 + STEP:
            faults.append(f"L{phase}: last sample at {last}, the run stopped in {stopping}..{stopped}")
        if count < 10 or missing > count:
            faults.append(f"L{phase}: only {count} samples, {missing} missing")
        if abs(float(mean) - 230) > 230 * 2e-5:
            faults.append(f"L{phase}: mean {mean} V")
    return faults


# What the run leaves in its output folder: the pictures the play files
# take, the program's log, and the transfer's copy of measurement "run"
# (the definition; the data and index files of the 10-minute values and the
# 3-second harmonics).
OUTPUTS = ["connected_status.png", "download/run.EN", "download/run.ENI", "download/run.TSH", "download/run.TSI",
           "download/run.def", "main_window.png", "program.log", "transfer.png"]
# What the program may say on the way: the scenario's clock lies far from
# the PC's; the file choices; the question before the definition replaces
# the recorder's recordings (answered yes).
SAID = ('"Recorder clock"', '"Open definition"', '"Destination of the measurement"', '"Initialise recorder"')


def check_outputs(output, folder):
    """The folder listed is the one asked for, and it holds what is listed
    with the sizes listed."""
    faults = []
    listed = re.search(r"^== output in (\S+)$", output, re.M)
    if not listed or listed.group(1) != folder:
        return [f"run listed no output folder {folder}"]
    rows = dict((name, int(size)) for size, name in re.findall(r"^\s*(\d+)  (\S+)$", output[listed.end():], re.M))
    if sorted(rows) != OUTPUTS:
        faults.append(f"run listed {sorted(rows)}")
    for name, size in rows.items():
        path = os.path.join(folder, name)
        if not os.path.isfile(path) or os.path.getsize(path) != size:
            faults.append(f"{name}: listed with {size} bytes, the folder holds otherwise")
        elif name.endswith(".png"):
            with open(path, "rb") as picture:
                if picture.read(8) != b"\x89PNG\r\n\x1a\n":
                    faults.append(f"{name} is no PNG picture")
    # The copied definition is the one sent, with its nominal voltage; the
    # data files hold values past their headers.
    definition = os.path.join(folder, "download", "run.def")
    if os.path.isfile(definition):
        lines = open(definition, "rb").read().decode("latin-1").split("\r\n")
        if "nominalVoltage" not in lines or lines[lines.index("nominalVoltage") + 1] != "230":
            faults.append("the copied definition has no nominal voltage of 230 V")
    # The data files carry the record layout the evaluation reads them by.
    for name, section in (("run.EN", b"[AppendixEN]"), ("run.TSH", b"[AppendixTSH]")):
        path = os.path.join(folder, "download", name)
        if os.path.isfile(path) and section not in open(path, "rb").read():
            faults.append(f"{name} carries no {section.decode()}")
    # Each index lists at least one group of records after its header (the
    # header's length is its first word; 28-byte entries follow), so the copy
    # brought values, not only the files' frames.
    for name in ("run.ENI", "run.TSI"):
        path = os.path.join(folder, "download", name)
        if not os.path.isfile(path):
            continue
        data = open(path, "rb").read()
        header = struct.unpack_from("<I", data, 0)[0] if len(data) >= 4 else len(data)
        if (len(data) - header) // 28 < 1:
            faults.append(f"{name} lists no group of records: the copy brought no values")
    log_path = os.path.join(folder, "program.log")
    log = open(log_path, errors="replace").read() if os.path.isfile(log_path) else ""
    for line in log.splitlines():
        if line.startswith("player: popup") and not line[len("player: popup "):].startswith(SAID):
            faults.append(f"the program said: {line}")
    return faults


def main():
    source, build = sys.argv[1], sys.argv[2]
    workdir = tempfile.mkdtemp(prefix="scripts_run.")
    scenario = os.path.join(workdir, "scenario")
    with open(scenario, "w") as out:
        out.write(SCENARIO)
    outputs = os.path.join(workdir, "output")
    env = dict(os.environ, RUN_NO_BUILD="1", BUILD_DIR=build, RUN_SECONDS="2", PQ_SIM=scenario,
               PQ_SIM_SPEED="20", RUN_OUT=outputs, RUN_MINUTES="11")
    env.pop("PQ_ROOT", None)
    env.pop("DISPLAY", None)  # headless: the player plays without windows
    script = os.path.join(source, "scripts", "run")
    faults = []

    run = subprocess.run([script], env=env, capture_output=True, text=True, timeout=600)
    output = run.stdout + run.stderr
    if run.returncode != 0:
        faults.append(f"run ended with {run.returncode}")
    faults += check_summary(output)
    faults += check_outputs(output, outputs)
    if faults:
        print(output)
    faults += check_clean(root_of(output), "after the run")

    interrupted = subprocess.Popen([script], env=dict(env, RUN_SECONDS="30"), stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True, start_new_session=True)
    output = ""
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        line = interrupted.stdout.readline()
        if not line:
            break
        output += line
        if line.startswith("== recording"):
            time.sleep(0.5)
            # As a terminal's Ctrl-C: the whole foreground group.
            os.killpg(interrupted.pid, signal.SIGINT)
            break
    rest, _ = interrupted.communicate(timeout=60)
    output += rest
    faults += check_clean(root_of(output), "after an interrupt")

    shutil.rmtree(workdir, ignore_errors=True)
    for fault in faults:
        print(fault)
    if faults:
        print(output)
        return 1
    print("scripts/run recorded and read back every 200 ms step of its run, the program sent its definition and "
          "copied the measurement's files with its transfer, and the run left nothing behind")
    return 0


if __name__ == "__main__":
    sys.exit(main())
