#!/usr/bin/env python3
"""scripts/run on an existing build, on a scenario of its own at 20 times
real time (230 V with a 5th harmonic of 4 % and a three-phase dip to 60 %
for 120 ms in the 21st minute): the measurement it records and reads back
holds per phase 230 V samples 200 ms apart over the run's whole span in
recorder time, where every gap (values a slow reader lost on a loaded
machine) is marked by the lost-value bit on the value after it; the PC
program played by the player connects to the recorder, sends its
definition, downloads the measurement with its transfer and writes the EN
50160 report as text, rich text and workbook; the summary printed from the
report holds the scenario's figures (the dip's depth within 1 % of the
nominal voltage and its duration within a half cycle, the 5th harmonic's 95 %
value 4 % within 0.1 % of the nominal, every 10-minute interval but the
first, incomplete one); LibreOffice opens the rich-text report and its
PDF's text holds the limit table, openpyxl finds the same values in the
workbook's cells; the run leaves no process and no temporary directory
behind, whether it ends by itself or is interrupted.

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


# Times count from the first sample; the read-back of the phases and the
# program's start take less than the first 20 simulated minutes at 20 times
# real time, so the dip falls into a whole 10-minute interval of the
# program's measurement (its first, incomplete interval is dropped).
NOMINAL, HARMONIC5, DIP_AT, DIP_MS, DIP_RESIDUAL = 230.0, 4.0, 1200.3, 120, 60.0
# A duration counts the recorder's half-cycle windows, whole samples each
# (102 or 103 at 10240 Hz): one half cycle of 50 Hz and a sample's jitter.
HALF_CYCLE_MS = 10.0 + 1000.0 / 10240
SCENARIO = ("[recorder]\ninputs = 8\nstart = 2026-01-04T00:00:00Z\n" + "".join(
    f"[input {n}]\nscale = 50\nrms = {NOMINAL:g}\nfrequency = 50\nphase = {phase}\nharmonic = 5 {HARMONIC5:g}% 0\n"
    f"dip = {DIP_AT}s {DIP_MS}ms {DIP_RESIDUAL:g}%\n" for n, phase in ((0, 0), (1, -120), (2, 120))) +
    "[eeprom]\nsize = 64\n" + "".join(f"area {n} = VEL U{n + 1} U 1V/V\n" for n in range(3)))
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
        # The fundamental with its 4 % 5th harmonic.
        rms = NOMINAL * (1 + (HARMONIC5 / 100) ** 2) ** 0.5
        if abs(float(mean) - rms) > rms * 2e-4:
            faults.append(f"L{phase}: mean {mean} V, the scenario gives {rms:.4f} V")
    return faults


# What the run leaves in its output folder: the pictures the play files
# take, the program's log, the transfer's copy of measurement "run" (the
# definition; the data and index files of the 10-minute values, the 3-second
# harmonics and the events), the EN 50160 report in its three outputs, the
# graph of the RMS values' minima and the event table as text.
OUTPUTS = ["EN50160_Protocol.csv", "EN50160_Protocol.rtf", "EN50160_Protocol.txt", "EN50160_Protocol.xlsx",
           "connected_status.png", "download/run.CUI", "download/run.CUT", "download/run.EN", "download/run.ENI",
           "download/run.TSH", "download/run.TSI", "download/run.def", "en50160_panel.png", "events.txt",
           "main_window.png", "program.log", "rms_minimum.png", "transfer.png"]
# What the program may say on the way: the scenario's clock lies far from
# the PC's; the file choices; the question before the definition replaces
# the recorder's recordings (answered yes); the long-term flicker a report
# of less than two hours cannot give; the event table's file choice.
SAID = ('"Recorder clock"', '"Open definition"', '"Destination of the measurement"', '"Initialise recorder"',
        '"Long-term flicker"', '"File Select "')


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
    faults += unmatched_ids(log)
    return faults


# The run-time's refusals of an id the program passed (a menu item, panel or
# control that is not where it is looked for) and forwarded calls without a
# registered routine: each is a call that reaches nothing.
UNMATCHED = re.compile(r"does not exist|no routine registered")


def unmatched_ids(log):
    """Lines of the program's log where an id or a routine went unmatched."""
    lines = [line for line in log.splitlines() if UNMATCHED.search(line)]
    if not lines:
        return []
    shown = "\n  ".join(sorted(set(lines))[:20])
    return [f"the program's log holds {len(lines)} unmatched ids or routines:\n  {shown}"]


def check_summary_figures(output, folder):
    """The five summary lines against the scenario."""
    faults = []
    lines = dict(re.findall(r"^(coverage|voltage|harmonics|supply|events): +(.*)$", output, re.M))
    if sorted(lines) != ["coverage", "events", "harmonics", "supply", "voltage"]:
        return [f"the run printed the summary lines {sorted(lines)}"]
    # Coverage: every 10-minute interval of the report's span, which begins
    # at the first whole interval after the measurement's start (the first,
    # incomplete one is dropped) and ends with the last one stored.
    coverage = re.match(r"(\S+)% of the 10-minute intervals from (\S+) +(\S+) to (\S+) +(\S+)$", lines["coverage"])
    started = re.search(r"== measuring 'run' for \d+ simulated minutes \(recorder clock (\S+ \S+) UTC\)", output)
    if not coverage or not started:
        faults.append(f"coverage: {lines['coverage']}")
    else:
        begin = calendar.timegm(time.strptime(coverage.group(2) + " " + coverage.group(3), "%d.%m.%Y %H:%M:%S"))
        end = calendar.timegm(time.strptime(coverage.group(4) + " " + coverage.group(5), "%d.%m.%Y %H:%M:%S"))
        # The clock is read once the definition has gone: the start lies
        # a little before it.
        start = seconds(started.group(1))
        if float(coverage.group(1)) != 100.0:
            faults.append(f"coverage {coverage.group(1)} %, not every interval but the first")
        if begin % 600 or end % 600 or not start - 120 < begin <= start + 600 or end - begin < 600:
            faults.append(f"coverage from {begin} to {end}: the measurement started at about {start}")
    # The 5th harmonic's 95 % value, the largest against its limit.
    harmonic = re.match(r"95 % value (\S+) ([\d.]+) % \(L\d\) against ([\d.]+) %$", lines["harmonics"])
    if not harmonic or harmonic.group(1) != "H5" or abs(float(harmonic.group(2)) - HARMONIC5) > 0.1:
        faults.append(f"harmonics: {lines['harmonics']}, the scenario has a 5th of {HARMONIC5} %")
    # The slow voltage: the fundamental with its harmonic, all along.
    voltage = re.match(r"95 % values ([\d.]+) V \(L\d\) against 207.00 V, ([\d.]+) V \(L\d\) against 253.00 V$",
                       lines["voltage"])
    rms = NOMINAL * (1 + (HARMONIC5 / 100) ** 2) ** 0.5
    if not voltage or any(abs(float(v) - rms) > NOMINAL * 0.01 for v in voltage.groups()):
        faults.append(f"voltage: {lines['voltage']}, the scenario gives {rms:.2f} V")
    # One dip per phase: its residual within 1 % of the nominal voltage, its
    # duration within a half cycle.
    dips = re.findall(r"(L\d) (\d+) to ([\d.]+) V for ([\d.]+)ms", lines["events"].split(";")[0])
    if [d[0] for d in dips] != ["L1", "L2", "L3"]:
        faults.append(f"events: {lines['events']}: no dip on each phase")
    for phase, count, residual, duration in dips:
        if int(count) != 1 or abs(float(residual) - NOMINAL * DIP_RESIDUAL / 100) > NOMINAL * 0.01 or \
                abs(float(duration) - DIP_MS) > HALF_CYCLE_MS:
            faults.append(f"dip on {phase}: {count} to {residual} V for {duration} ms, the scenario has one to "
                          f"{NOMINAL * DIP_RESIDUAL / 100:g} V for {DIP_MS} ms")
    # The event table the program saved as text: the same dip on each phase
    # (its numbers with a decimal comma).
    try:
        table = open(os.path.join(folder, "events.txt"), encoding="latin-1").read()
    except OSError:
        table = ""
    listed = re.findall(r"^Dips +U (L\d) +\S+ \S+ +([\d,]+)ms +([\d,]+) \[V\]", table, re.M)
    if sorted(p for p, _, _ in listed) != ["L1", "L2", "L3"] or any(
            abs(float(d.replace(",", ".")) - DIP_MS) > HALF_CYCLE_MS or
            abs(float(v.replace(",", ".")) - NOMINAL * DIP_RESIDUAL / 100) > NOMINAL * 0.01 for _, d, v in listed):
        faults.append(f"the event table lists the dips {listed}:\n{table}")
    if "swells none" not in lines["events"] or "interruptions none" not in lines["events"]:
        faults.append(f"events: {lines['events']}: the scenario has no swell nor interruption")
    return faults


def check_documents(folder, workdir):
    """LibreOffice reads the rich-text report: its PDF's text holds the limit
    table with the scenario's definition's values and the 5th harmonic's row;
    openpyxl finds the same values in the workbook's cells."""
    faults = []
    rtf = os.path.join(folder, "EN50160_Protocol.rtf")
    converted = subprocess.run(["soffice", f"-env:UserInstallation=file://{workdir}/office", "--headless",
                                "--convert-to", "pdf", "--outdir", workdir, rtf], capture_output=True, text=True,
                               timeout=300)
    pdf = os.path.join(workdir, "EN50160_Protocol.pdf")
    if converted.returncode != 0 or not os.path.isfile(pdf):
        return [f"LibreOffice did not convert {rtf}: {converted.stdout}{converted.stderr}"]
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True, timeout=60).stdout
    flat = re.sub(r"\s+", " ", text)
    for wanted in ("230.00V", "80.00%", "207.00 - 253.00", "0.00 - 6.00"):
        if wanted not in flat:
            faults.append(f"the report's PDF text has no {wanted!r}")
    # The row of the 95 % values and maxima: six numbers after the limit.
    h5 = re.findall(r"H5 0\.00 - 6\.00 ((?:[\d.]+ ){6})", flat + " ")
    if len(h5) != 1 or any(abs(float(v) - HARMONIC5) > 0.1 for v in h5[0].split()):
        faults.append(f"the report's PDF text gives the 5th harmonic's 95 % values as {h5}")
    checked = subprocess.run([sys.executable, "-c", WORKBOOK, os.path.join(folder, "EN50160_Protocol.xlsx"),
                              repr((NOMINAL, HARMONIC5, DIP_RESIDUAL))], capture_output=True, text=True, timeout=60)
    if checked.returncode != 0 or checked.stdout.strip():
        faults.append(f"the workbook: {checked.stdout}{checked.stderr}")
    return faults


# Run apart, so a missing openpyxl is a fault told, not a crash of the test.
WORKBOOK = """
import ast, sys, openpyxl
nominal, harmonic, residual = ast.literal_eval(sys.argv[2])
sheet = openpyxl.load_workbook(sys.argv[1]).active
rows = [[c.value for c in r] for r in sheet.iter_rows()]
def table(n):
    at = [i for i, r in enumerate(rows) if r[0] == "Table %d" % n][0]
    return rows[at + 1:]
def first(n, label):
    return [r for r in table(n) if r[0] == label][0]
h5 = first(2, "H5")
if h5[1] != "0.00 - 6.00" or any(abs(float(v) - harmonic) > 0.1 for v in h5[2:8]):
    print("the 5th harmonic's 95 % values and maxima:", h5)
lower, upper = first(6, "95 % lower, 95 %, min."), first(6, "95 % upper, 95 %, max.")
if lower[1] != 207 or upper[1] != 253:
    print("the slow voltage's limits:", lower[1], upper[1])
if any(abs(float(v) - nominal) > nominal * 0.01 for v in lower[2:5] + upper[2:5]):
    print("the slow voltage's 95 % values:", lower[2:5], upper[2:5])
count, extreme = first(12, "Count"), first(12, "Extreme value")
if count[1:4] != [1, 1, 1] or any(abs(float(v) - nominal * residual / 100) > nominal * 0.01 for v in extreme[1:4]):
    print("the dips:", count, extreme)
"""


def main():
    source, build = sys.argv[1], sys.argv[2]
    workdir = tempfile.mkdtemp(prefix="scripts_run.")
    scenario = os.path.join(workdir, "scenario")
    with open(scenario, "w") as out:
        out.write(SCENARIO)
    outputs = os.path.join(workdir, "output")
    # 30 simulated minutes: the intervals before, with and after the dip.
    env = dict(os.environ, RUN_NO_BUILD="1", BUILD_DIR=build, RUN_SECONDS="30", PQ_SIM=scenario,
               PQ_SIM_SPEED="20", RUN_OUT=outputs)
    env.pop("PQ_ROOT", None)
    env.pop("DISPLAY", None)  # headless: the player plays without windows
    script = os.path.join(source, "scripts", "run")
    faults = []

    run = subprocess.run([script], env=env, capture_output=True, text=True, timeout=900)
    output = run.stdout + run.stderr
    if run.returncode != 0:
        faults.append(f"run ended with {run.returncode}")
    faults += check_summary(output)
    faults += check_outputs(output, outputs)
    faults += check_summary_figures(output, outputs)
    if os.path.isfile(os.path.join(outputs, "EN50160_Protocol.rtf")):
        faults += check_documents(outputs, workdir)
    if faults:
        print(output)
    faults += check_clean(root_of(output), "after the run")

    interrupted = subprocess.Popen([script], env=env, stdout=subprocess.PIPE,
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
    print("scripts/run recorded and read back every 200 ms step of its run, the program sent its definition, "
          "copied the measurement and wrote its EN 50160 report with the scenario's figures, and the run left "
          "nothing behind")
    return 0


if __name__ == "__main__":
    sys.exit(main())
