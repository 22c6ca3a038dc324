#!/usr/bin/env python3
"""scripts/run on an existing build, on a scenario of its own at 20 times
real time (230 V with a 5th harmonic of 4 %, a three-phase dip to 60 %
for 120 ms in the 13th minute and a three-phase interruption of 300 ms in
the 16th, counted from the start of the program's measurement): the
measurement it records and reads back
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
workbook's cells; the report prints as a reader wants it (the picture
within its page's printable area, no page that begins with a table's rows
or ends with a title, the workbook's numbers as numbers with the report's
decimals, one A4 portrait page wide); the run leaves no process and no temporary directory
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
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from loopback_address import cannot_listen, loopback_address  # noqa: E402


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


# Times count from the scenario's start, which scripts/run holds back until
# the program's measurement has begun, however long the start-ups took: the
# dip falls into a whole 10-minute interval of the measurement (its first,
# incomplete interval is dropped, and ends within ten minutes), and both
# events before the 20 minutes it records at the least (three 10-minute
# values after the start).
NOMINAL, HARMONIC5, DIP_AT, DIP_MS, DIP_RESIDUAL = 230.0, 4.0, 720.3, 120, 60.0
# A 300-ms interruption of all three phases in the 16th minute: a short
# interruption, and not also a dip, though the recorder's dip trigger fires.
CUT_AT, CUT_MS = 900.5, 300
# A duration counts the recorder's half-cycle windows, whole samples each
# (102 or 103 at 10240 Hz): one half cycle of 50 Hz and a sample's jitter.
HALF_CYCLE_MS = 10.0 + 1000.0 / 10240
# An event's start and its end each fall on the half-cycle window that
# first crosses the threshold: a duration may be off by up to one cycle
# (the deeper the threshold, the later a one-cycle window crosses it).
DURATION_MS = 2 * HALF_CYCLE_MS
SCENARIO = ("[recorder]\ninputs = 8\nstart = 2026-01-04T00:00:00Z\n" + "".join(
    f"[input {n}]\nscale = 50\nrms = {NOMINAL:g}\nfrequency = 50\nphase = {phase}\nharmonic = 5 {HARMONIC5:g}% 0\n"
    f"dip = {DIP_AT}s {DIP_MS}ms {DIP_RESIDUAL:g}%\ninterruption = {CUT_AT}s {CUT_MS}ms\n" for n, phase in ((0, 0), (1, -120), (2, 120))) +
    "[eeprom]\nsize = 64\n" + "".join(f"area {n} = VEL U{n + 1} U 1V/V\n" for n in range(3)))
STEP = 0.2


def seconds(text):
    return calendar.timegm(time.strptime(text, "%Y-%m-%d %H:%M:%S"))


def check_summary(output):
    """The per-phase lines against the run's span as the script read the
    recorder clock (whole seconds; the registration of the capabilities to
    the millisecond, as cv2app logs it): every 200 ms step from the first
    window after the registration to the stop holds a sample or lies in a
    gap marked as lost, and all three phases end on the same step."""
    faults = []
    span = re.search(r"== recorder clock \(UTC\): start sent (\S+ \S+), capabilities registered (\S+ \S+)\.(\d{3}), "
                     r"answered (\S+ \S+); stop sent (\S+ \S+), answered (\S+ \S+)", output)
    if not span:
        return ["run printed no span"]
    starting, started, stopping, stopped = (seconds(span.group(n)) for n in (1, 4, 5, 6))
    registered = seconds(span.group(2)) + int(span.group(3)) / 1000
    # The daemon begins acquiring at its next look after the first
    # registration (once a second of the recorder's clock while it is idle,
    # many more on a loaded machine at a factor), as it logs; when it was
    # acquiring already, its windows run on from before the registration.
    begun = re.search(r"== recorder clock \(UTC\): the daemon began acquiring (\S+ \S+)\.(\d{3})$", output, re.M)
    if not begun and not re.search(r"== recorder clock \(UTC\): the daemon was acquiring already$", output, re.M):
        return ["run printed not when the daemon began acquiring"]
    acquiring = seconds(begun.group(1)) + int(begun.group(2)) / 1000 if begun else registered
    # Asked for within the start command.
    if not starting <= registered < started + 1:
        faults.append(f"capabilities registered at {registered}, the start ran in {starting}..{started}")
    rows = re.findall(r"^L(\d)\s+(\d+)\s+(\S+ \S+)\.(\d{3})\s+(\S+ \S+)\.(\d{3})\s+(\S+) V\s+(\d+)\s+(\d+)$",
                      output, re.M)
    if [int(row[0]) for row in rows] != [1, 2, 3]:
        return [f"run printed phases {rows}"]
    # A stop stores every phase up to the stop: they end on the same value.
    ends = {f"{row[4]}.{row[5]}" for row in rows}
    if len(ends) != 1:
        faults.append(f"the phases end at different times: {sorted(ends)}")
    for phase, count, first, first_ms, last, last_ms, mean, missing, unmarked in rows:
        count, missing, unmarked = int(count), int(missing), int(unmarked)
        first = seconds(first) + int(first_ms) / 1000
        last = seconds(last) + int(last_ms) / 1000
        # Continuous but for marked losses: the samples and the steps missing
        # fill the span, and no gap goes without the lost-value bit. The
        # recorder starts its 200 ms windows afresh just after every UTC
        # 10-minute boundary, so the value there follows the one before by
        # less than a step: each boundary in the span shortens it by up to
        # a step, and a loss across one counts a step less.
        boundaries = int(last // 600) - int(first // 600)
        if abs(count + missing - 1 - (last - first) / STEP) > boundaries + 0.01:
            faults.append(f"L{phase}: {count} samples and {missing} missing from {first} to {last} "
                          f"({boundaries} 10-minute boundaries)")
        if unmarked:
            faults.append(f"L{phase}: {unmarked} gaps without the lost-value bit")
        # The span is the run's: the daemon keeps no value of a ring's first
        # window, which may be partial, so the first sample closes at the
        # latest the second window begun after it began acquiring (a value
        # lost at the start lies later; the log's time is cut to the
        # millisecond here); the last lies within the stop command; the
        # clock is read in whole seconds, so the stop is known to within a
        # second plus a step.
        if not registered < first <= acquiring + 2 * STEP + 0.001:
            faults.append(f"L{phase}: first sample at {first}, the capabilities were registered at {registered}, "
                          f"the daemon began acquiring at {acquiring}")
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
# take (the settings editor the definition opens in and tab 3 of its nominal
# and limit values among them), the program's log, the transfer's copy of measurement "run" (the
# definition; the data and index files of the 10-minute values, the 3-second
# harmonics and the events), the EN 50160 report in its three outputs, the
# graph of the RMS values' minima and the event table as text.
# The run-time's scroll-bar size, pixels.
SCROLL_BAR = 17
OUTPUTS = ["EN50160_Protocol.csv", "EN50160_Protocol.rtf", "EN50160_Protocol.txt", "EN50160_Protocol.xlsx",
           "connected_status.png", "download/run.CUI", "download/run.CUT", "download/run.EN", "download/run.ENI",
           "download/run.TSH", "download/run.TSI", "download/run.def", "en50160_panel.png", "evaluation.png",
           "events.txt", "main_window.png", "nominal_tab3.png", "program.log", "rms_minimum.png",
           "settings_editor.png", "transfer.png"]
# What the program may say on the way: the scenario's clock lies far from
# the PC's; the file choices; the question before the definition replaces
# the recorder's recordings (answered yes); the long-term flicker a report
# of less than two hours cannot give; the event table's file choice.
SAID = ('"Recorder clock"', '"Open definition"', '"Destination of the measurement"', '"Initialise recorder"',
        '"Long-term flicker"', '"File Select "')


def png_pixels(data):
    """Width, height and rows of pixel bytes of an 8-bit RGB or RGBA PNG
    picture (what the program's pictures are), or a text saying why not."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return "is no PNG picture"
    at, header, packed = 8, None, b""
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            packed += body
        at += 12 + length
    if not header or header[2] != 8 or header[3] not in (2, 6) or header[6] != 0:
        return f"has a PNG header {header} this check does not read"
    width, height, step = header[0], header[1], 3 if header[3] == 2 else 4
    try:
        raw = zlib.decompress(packed)
    except zlib.error as e:
        return f"holds damaged picture data ({e})"
    stride = width * step
    if len(raw) != height * (stride + 1):
        return f"holds {len(raw)} bytes of picture data for {width} x {height}"
    rows, above = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - step] if x >= step else 0
            up, corner = above[x], above[x - step] if x >= step else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        rows.append(bytes(line))
        above = line
    return width, height, step, rows


def picture_fault(path):
    """Why a picture the run took shows nothing a person could read: none
    when it is a PNG picture of more than one colour."""
    with open(path, "rb") as picture:
        read = png_pixels(picture.read())
    if isinstance(read, str):
        return read
    width, height, step, rows = read
    if not width or not height:
        return f"is {width} x {height} pixels"
    first = rows[0][:step]
    if all(row == first * width for row in rows):
        return f"is {width} x {height} pixels of one colour"
    return None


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
            fault = picture_fault(path)
            if fault:
                faults.append(f"{name}: {fault}")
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
    started = re.search(r"== measuring 'run' for \d+ simulated minutes \(recorder clock (\S+ \S+) UTC, "
                        r"definition sent from (\S+ \S+) UTC\)", output)
    if not coverage or not started:
        faults.append(f"coverage: {lines['coverage']}")
    else:
        begin = calendar.timegm(time.strptime(coverage.group(2) + " " + coverage.group(3), "%d.%m.%Y %H:%M:%S"))
        end = calendar.timegm(time.strptime(coverage.group(4) + " " + coverage.group(5), "%d.%m.%Y %H:%M:%S"))
        # The program started the measurement between the script's two
        # readings of the clock (whole seconds), before and after its play,
        # however long that play took: the first whole interval begins at
        # the earliest on the first, and within ten minutes of the second.
        sent, begun = seconds(started.group(2)), seconds(started.group(1))
        if float(coverage.group(1)) != 100.0:
            faults.append(f"coverage {coverage.group(1)} %, not every interval but the first")
        if begin % 600 or end % 600 or not sent <= begin <= begun + 1 + 600 or end - begin < 600:
            faults.append(f"coverage from {begin} to {end}: the measurement started between {sent} and {begun + 1}")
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
                abs(float(duration) - DIP_MS) > DURATION_MS:
            faults.append(f"dip on {phase}: {count} to {residual} V for {duration} ms, the scenario has one to "
                          f"{NOMINAL * DIP_RESIDUAL / 100:g} V for {DIP_MS} ms")
    # The event table the program saved as text: the same dip on each phase
    # (its numbers with a decimal comma).
    try:
        table = open(os.path.join(folder, "events.txt"), encoding="latin-1").read()
    except OSError:
        table = ""
    # (the dips the recorder's trigger reported during the interruption, to
    # nothing, are the interruption's).
    listed = [d for d in re.findall(r"^Dips +U (L\d) +(\S+ \S+) +([\d,]+)ms +([\d,]+) \[V\]", table, re.M)
              if float(d[3].replace(",", ".")) > NOMINAL * 0.05]
    if sorted(p for p, _, _, _ in listed) != ["L1", "L2", "L3"] or any(
            abs(float(d.replace(",", ".")) - DIP_MS) > DURATION_MS or
            abs(float(v.replace(",", ".")) - NOMINAL * DIP_RESIDUAL / 100) > NOMINAL * 0.01 for _, _, d, v in listed):
        faults.append(f"the event table lists the dips {listed}:\n{table}")
    # The scenario starts once the measurement has begun (on the recorder's
    # next whole second after the script read its clock): the dip lies its
    # scenario time after that, whatever the start-ups took, give the few
    # real seconds the script may take to start it on a loaded machine.
    if started:
        for phase, begin, _, _ in listed:
            at = calendar.timegm(time.strptime(begin.split(",")[0], "%d.%m.%Y %H:%M:%S"))
            after = at - seconds(started.group(1))
            if not DIP_AT - 1 <= after <= DIP_AT + 300:
                faults.append(f"the dip on {phase} at {begin}, {after} s after the measurement began: the scenario "
                              f"puts it {DIP_AT} s after its start")
    if "swells none" not in lines["events"] or "long interruptions none" not in lines["events"]:
        faults.append(f"events: {lines['events']}: the scenario has no swell nor long interruption")
    cuts = re.findall(r"(L\d) (\d+) for ([\d.]+)ms", lines["events"].split("short interruptions")[-1].split(";")[0])
    if [c[0] for c in cuts] != ["L1", "L2", "L3"] or any(
            int(n) != 1 or abs(float(d) - CUT_MS) > DURATION_MS + HALF_CYCLE_MS for _, n, d in cuts):
        faults.append(f"events: {lines['events']}: the scenario has one short interruption of {CUT_MS} ms a phase")
    return faults


# The report's tables in the order they stand, as the customer reads them:
# number and the beginning of each title.
TITLES = [(1, "Harmonics and THD: share"), (2, "Harmonics and THD: 95 % values and maxima"),
          (3, "Flicker: share"), (4, "Flicker: 95 % values and maxima"), (5, "Slow voltage variations: share"),
          (6, "Slow voltage variations: 95 % values and extremes"), (7, "Rapid voltage changes"),
          (8, "Unbalance: share"), (9, "Unbalance: 95 % value and maximum"), (10, "Frequency: share"),
          (11, "Frequency: 95 % values and extremes"), (12, "Overvoltages"), (13, "Voltage dips"),
          (14, "Short interruptions"), (15, "Long interruptions")]
# The description scripts/run.def gives the survey: label and text per line.
CUSTOMER = [("Site:", "Hollmark substation, transformer T2 20/0.4 kV"),
            ("Feeder:", "outgoing feeder 4, Mill Lane"),
            ("Customer:", "Brightwater Dairy, supply point 40117223"),
            ("Operator:", "Northfield Grid Services, survey team 3"),
            ("Remark:", "one-week EN 50160 survey after complaints about flickering lights")]
# Why a cell reads "---": half an hour holds no two-hour Plt, and the
# scenario has neither swells nor interruptions.
NO_PLT = "---: no long-term flicker value (Plt)"
NO_EVENT = "---: no event of this kind"


def titles_in_order(text, where):
    """The numbered titles of a document's text, in order, against TITLES."""
    flat = re.sub(r"\s+", " ", text)
    found = [(int(n), t) for n, t in re.findall(r"Table (\d+)\. ([^$]*?)(?= Table \d+\.|$)", flat)]
    faults = []
    if [n for n, _ in found] != [n for n, _ in TITLES]:
        faults.append(f"{where}: tables numbered {[n for n, _ in found]}")
    for (n, title), (_, want) in zip(found, TITLES):
        if not title.startswith(want):
            faults.append(f"{where}: Table {n} is titled {title[:60]!r}, not {want!r}")
    return faults


def table_text(text, n):
    """The text of Table n up to the next table's title."""
    at = text.find(f"Table {n}.")
    end = text.find(f"Table {n + 1}.", at)
    return text[at:end if end > 0 else len(text)] if at >= 0 else ""


def check_ascii(folder):
    """The text report: titles, headings, "---" cells with their reason once
    per table, the customer data of the description, the dips apart from
    interruptions."""
    try:
        text = open(os.path.join(folder, "EN50160_Protocol.txt"), encoding="latin-1").read().replace("\r", "")
    except OSError as error:
        return [f"no text report: {error}"]
    faults = titles_in_order("\n".join(l for l in text.splitlines() if l.startswith("Table ")), "the text report")
    customer = text[text.find("Customer data\n") + len("Customer data\n"):text.find("\nLimits\n")]
    rows = [tuple(line.split(None, 1)) for line in customer.strip("\n").split("\n")]
    if rows != CUSTOMER:
        faults.append(f"the text report's customer data: {rows}")
    headings = {2: ["Limit (%)"] + ["95 % value"] * 3 + ["Maximum"] * 3,
                4: ["Limit"] + ["95 % value"] * 3 + ["Maximum"] * 3,
                6: ["Limit 95 %"] + ["95 % value"] * 3 + ["Limit 100 %"] + ["Extreme"] * 3,
                9: ["Limit (%)", "95 % value", "Maximum"],
                11: ["Limit 95 %", "95 % value", "Limit 100 %", "Extreme"]}
    for n, want in headings.items():
        line = table_text(text, n).split("\n")[1]
        if re.split(r"\s{2,}", line.strip()) != want:
            faults.append(f"Table {n}'s heading: {line.strip()!r}")
    for n, reason in ((3, NO_PLT), (4, NO_PLT), (12, NO_EVENT), (15, NO_EVENT)):
        body = table_text(text, n)
        if body.count(reason) != 1 or "---" not in body.replace(reason, ""):
            faults.append(f"Table {n} has no '---' cell with its reason once:\n{body}")
    for n in (12, 15):
        counts = re.search(r"^  Count +(.*)$", table_text(text, n), re.M)
        if not counts or counts.group(1).split() != ["0"] * 4:
            faults.append(f"Table {n} counts {counts.group(1) if counts else None}, the scenario has none")
    cuts = re.search(r"^  Count +(.*)$", table_text(text, 14), re.M)
    if not cuts or cuts.group(1).split()[:3] != ["1", "1", "1"]:
        faults.append(f"Table 14 counts the short interruptions {cuts.group(1) if cuts else None}, the scenario "
                      "has one a phase")
    dips = re.search(r"^  Count +(.*)$", table_text(text, 13), re.M)
    if not dips or dips.group(1).split()[:3] != ["1", "1", "1"]:
        faults.append(f"Table 13 counts the dips {dips.group(1) if dips else None}, the scenario has one a phase")
    return faults


def check_documents(folder, workdir):
    """LibreOffice reads the rich-text report: its PDF's text holds the
    fifteen tables in order, the limit table with the scenario's
    definition's values, the customer data and the 5th harmonic's row;
    openpyxl finds the same values in the workbook's cells, its headings
    bold and its columns as wide as their texts."""
    faults = check_ascii(folder)
    rtf = os.path.join(folder, "EN50160_Protocol.rtf")
    converted = subprocess.run(["soffice", f"-env:UserInstallation=file://{workdir}/office", "--headless",
                                "--convert-to", "pdf", "--outdir", workdir, rtf], capture_output=True, text=True,
                               timeout=300)
    pdf = os.path.join(workdir, "EN50160_Protocol.pdf")
    if converted.returncode != 0 or not os.path.isfile(pdf):
        return faults + [f"LibreOffice did not convert {rtf}: {converted.stdout}{converted.stderr}"]
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True, timeout=60).stdout
    flat = re.sub(r"\s+", " ", text)
    faults += titles_in_order("\n".join(re.findall(r"Table \d+\. .*", text)), "the rich text's PDF")
    for wanted in ("230.00V", "90.00%", "110.00%", "207.00 - 253.00", "0.00 - 6.00", NO_PLT, NO_EVENT,
                   "Customer data " + " ".join(" ".join(line) for line in CUSTOMER) + " Limits"):
        if wanted not in flat:
            faults.append(f"the report's PDF text has no {wanted!r}")
    # The panel picture: the whole report panel as the renderer draws it,
    # as large as the picture the player took of the panel; where the panel
    # opened shorter than its controls (a main window smaller than it) and
    # scrolls by its own bar, as wide as the panel beside the bar and taller
    # than what shows.
    listed = subprocess.run(["pdfimages", "-list", pdf], capture_output=True, text=True, timeout=60).stdout
    images = [[int(v) for v in line.split()[3:5]] for line in listed.splitlines()[2:] if line.split()]
    with open(os.path.join(folder, "en50160_panel.png"), "rb") as png:
        width, height = struct.unpack(">II", png.read(24)[16:24])
    whole = len(images) == 1 and (images[0] == [width, height] or (
        images[0][0] == width - SCROLL_BAR and images[0][1] > height))
    if not whole:
        faults.append(f"the report's pictures {images}, the panel is {[width, height]}")
    # The row of the 95 % values and maxima: six numbers after the limit.
    h5 = re.findall(r"H5 0\.00 - 6\.00 ((?:[\d.]+ ){6})", flat + " ")
    if len(h5) != 1 or any(abs(float(v) - HARMONIC5) > 0.1 for v in h5[0].split()):
        faults.append(f"the report's PDF text gives the 5th harmonic's 95 % values as {h5}")
    checked = subprocess.run([sys.executable, "-c", WORKBOOK, os.path.join(folder, "EN50160_Protocol.xlsx"),
                              repr((NOMINAL, HARMONIC5, DIP_RESIDUAL, TITLES, CUSTOMER)),
                              os.path.join(folder, "EN50160_Protocol.csv")],
                             capture_output=True, text=True, timeout=60)
    if checked.returncode != 0 or checked.stdout.strip():
        faults.append(f"the workbook: {checked.stdout}{checked.stderr}")
    return faults


# Run apart, so a missing openpyxl is a fault told, not a crash of the test.
WORKBOOK = """
import ast, datetime, re, sys, openpyxl
from openpyxl.utils import get_column_letter
nominal, harmonic, residual, titles, customer = ast.literal_eval(sys.argv[2])
sheet = openpyxl.load_workbook(sys.argv[1]).active
cells = [[c for c in r] for r in sheet.iter_rows()]
rows = [[c.value for c in r] for r in cells]
numbered = [(i, r[0]) for i, r in enumerate(rows) if isinstance(r[0], str) and r[0].startswith("Table ")]
if [t.split(".")[0] for _, t in numbered] != ["Table %d" % n for n, _ in titles]:
    print("the tables in the order", [t for _, t in numbered])
for (i, title), (n, want) in zip(numbered, titles):
    if not title.startswith("Table %d. %s" % (n, want)) or not cells[i][0].font.b:
        print("Table %d's title %r (bold %s)" % (n, title, cells[i][0].font.b))
def table(n):
    at = [i for i, t in numbered if t.startswith("Table %d." % n)][0]
    return rows[at + 1:]
def first(n, label):
    return [r for r in table(n) if r[0] == label][0]
for heading in ("Customer data", "Limits"):
    at = [i for i, r in enumerate(rows) if r[0] == heading]
    if len(at) != 1 or not cells[at[0]][0].font.b:
        print("the heading", heading, at)
start = [i for i, r in enumerate(rows) if r[0] == "Customer data"][0] + 1
got = []
while rows[start][0] is not None:
    got.append(tuple(v for v in rows[start] if v is not None))
    start += 1
if got != [tuple(line) for line in customer]:
    print("the customer data:", got)
# The column headings of the 95 % tables are bold and say what each column holds.
for n, want in ((2, ["Limit (%)"] + ["95 % value"] * 3 + ["Maximum"] * 3),
                (6, ["Limit 95 %"] + ["95 % value"] * 3 + ["Limit 100 %"] + ["Extreme"] * 3)):
    at = [i for i, t in numbered if t.startswith("Table %d." % n)][0] + 1
    if [v for v in rows[at] if v is not None] != want or not all(c.font.b for c in cells[at] if c.value is not None):
        print("Table %d's heading" % n, rows[at])
h5 = first(2, "H5")
if h5[1] != "0.00 - 6.00" or any(abs(float(v) - harmonic) > 0.1 for v in h5[2:8]):
    print("the 5th harmonic's 95 % values and maxima:", h5)
lower, upper = first(6, "Lower (minimum)"), first(6, "Upper (maximum)")
if lower[1] != 207 or upper[1] != 253:
    print("the slow voltage's limits:", lower[1], upper[1])
if any(abs(float(v) - nominal) > nominal * 0.01 for v in lower[2:5] + upper[2:5]):
    print("the slow voltage's 95 % values:", lower[2:5], upper[2:5])
count, extreme = first(13, "Count"), first(13, "Lowest residual (V)")
if count[1:4] != [1, 1, 1] or any(abs(float(v) - nominal * residual / 100) > nominal * 0.01 for v in extreme[1:4]):
    print("the dips:", count, extreme)
swells = first(12, "Count")
if swells[1:5] != [0, 0, 0, 0] or first(12, "Highest value (V)")[1:5] != ["---"] * 4 or first(12, "---")[1] is None:
    print("the swells without events:", table(12)[:5])
# Every column as wide as its longest cell as it shows (a number as the
# report wrote it); text that ends its row left of the last column runs on
# over the cells beside it, and one longer than the room to the last column
# wraps across them in a row of its own, merged to the last column.
shown = [[c.value for c in r] for r in sheet.iter_rows()]
csv_rows = [line.split(";") for line in open(sys.argv[3], encoding="latin-1").read().replace("\\r", "").split("\\n")]
for r, row in enumerate(csv_rows):
    for c, text in enumerate(row):
        if text.strip() and r < len(shown) and c < len(shown[r]) and not isinstance(shown[r][c], str):
            shown[r][c] = text.strip()
last = sheet.max_column
widths = [sheet.column_dimensions[get_column_letter(c)].width or 8.43 for c in range(1, last + 1)]
merged = {str(m).split(":")[0]: str(m) for m in sheet.merged_cells.ranges}
def runs_on(r, column):
    return isinstance(rows[r][column - 1], str) and column < last and all(v is None for v in rows[r][column:])
for column in range(1, last + 1):
    longest = max((len(str(shown[r][column - 1])) for r in range(len(rows))
                   if shown[r][column - 1] is not None and not runs_on(r, column)), default=0)
    if longest > widths[column - 1]:
        print("column", get_column_letter(column), "is", widths[column - 1], "wide for a text of", longest)
    for r in range(len(rows)):
        cell = cells[r][column - 1]
        if runs_on(r, column) and len(cell.value) > sum(widths[column - 1:]) and (
                merged.get(cell.coordinate) != "%s:%s%d" % (cell.coordinate, get_column_letter(last), cell.row)
                or not cell.alignment.wrap_text):
            print("a text runs past the last column:", cell.coordinate, repr(cell.value))
# Column B no wider than its cells need (the report's begin and end as
# times, "05.01.2026 00:40:00"; the bands, "207.00 - 253.00"): the reasons
# below the tables and the header's texts run on.
if widths[1] > len("05.01.2026 00:40:00") * 1.1 + 3:
    print("column B is", widths[1], "wide")
# The CSV the program wrote, cell for cell: a number (with the unit the
# report appends) is a number, shown with the report's decimals and unit.
number = re.compile(r"([+-]?\\d*)(?:\\.(\\d+))?(e[+-]?\\d+)?(%|V|Hz|s|ms|us)?$")
for r, row in enumerate(csv_rows):
    for c, text in enumerate(row):
        text = text.strip()
        found = number.match(text) if re.search(r"\\d", text) else None
        got = cells[r][c] if r < len(cells) and c < len(cells[r]) else None
        if not text or got is None:
            continue
        if re.fullmatch(r"\\d\\d\\.\\d\\d\\.\\d{4} +\\d\\d:\\d\\d:\\d\\d", text):
            # A time: a date of the sheet, shown as the report wrote it.
            want = datetime.datetime.strptime(re.sub(" +", " ", text), "%d.%m.%Y %H:%M:%S")
            if got.value != want or got.number_format != "dd.mm.yyyy hh:mm:ss":
                print("%s holds %r (%s), the report %r" % (got.coordinate, got.value, got.number_format, text))
            continue
        span = re.fullmatch(r"(?:(\\d+)h)? *(?:(\\d+)min)? *(?:(\\d+)s)?", text)
        if span and any(span.groups()) and (span.group(1) or span.group(2)):
            # A duration: a span of time of the sheet.
            want = datetime.timedelta(hours=int(span.group(1) or 0), minutes=int(span.group(2) or 0),
                                      seconds=int(span.group(3) or 0))
            if got.value != want or got.number_format != "[h]:mm:ss":
                print("%s holds %r (%s), the report %r" % (got.coordinate, got.value, got.number_format, text))
            continue
        if not found:
            if got.value != text:
                print("%s holds %r, the report %r" % (got.coordinate, got.value, text))
            continue
        decimals = len(found.group(2) or "")
        want = "0" + ("." + "0" * decimals if decimals else "") + ("E+0" if found.group(3) else "")
        want += '"%s"' % found.group(4) if found.group(4) else ""
        value = float(text[:len(text) - len(found.group(4) or "")])
        if isinstance(got.value, str) or abs(got.value - value) > 1e-9 * max(1, abs(value)) or got.number_format != want:
            print("%s holds %r (%s), the report %r" % (got.coordinate, got.value, got.number_format, text))
# The report's span as times: begin and end as dates, its duration a span.
header = {r[0]: r[1] for r in rows if r and r[0] in ("Begin", "End", "Duration")}
if not (isinstance(header.get("Begin"), datetime.datetime) and isinstance(header.get("End"), datetime.datetime)
        and isinstance(header.get("Duration"), datetime.timedelta)
        and header["End"] - header["Begin"] == header["Duration"]):
    print("the report's span:", header)
# Each column heading stands as the values below it in its table (a number
# or a time right, a text left; without an alignment as a spreadsheet
# shows it), but for a text wider than its column that runs on over the row.
def stands(c):
    h = c.alignment.horizontal
    return h if h and h != "general" else ("left" if c.data_type == "s" else "right")
for i, row in enumerate(cells):
    headings = [c for c in row if c.value is not None]
    if len(headings) < 2 or not all(c.font.b for c in headings):
        continue
    for h in headings:
        for r in range(i + 1, len(cells)):
            if all(v is None for v in rows[r]):
                break
            c = cells[r][h.column - 1]
            wide = c.data_type == "s" and len(str(c.value)) * 1.1 + 2 > widths[h.column - 1]
            if c.value is not None and not c.font.b and not wide and stands(c) != stands(h):
                print("the heading %s %r stands %s over %s %r, which stands %s" % (
                    h.coordinate, h.value, stands(h), c.coordinate, c.value, stands(c)))
# A4, one page wide at no less than 80 %, the title on every page.
setup = sheet.page_setup
if (setup.paperSize, sheet.print_title_rows) != (9, "$1:$1") or (setup.scale or 100) < 80 or (
        sheet.sheet_properties.pageSetUpPr and sheet.sheet_properties.pageSetUpPr.fitToPage):
    print("printed as", setup.paperSize, setup.orientation, setup.scale, sheet.print_title_rows,
          sheet.sheet_properties.pageSetUpPr and sheet.sheet_properties.pageSetUpPr.fitToPage)
"""


def rtf_setting(rtf, word, default):
    """A document setting of the rich text (its first), in twips."""
    found = re.search(r"\\%s(-?\d+)" % word, rtf)
    return int(found.group(1)) if found else default


def check_paper(folder, workdir):
    """The report as LibreOffice prints it. The rich text: its picture as
    large as the printable area of the template's pages at the most (its
    aspect kept), on the page of its caption; every result table led by
    heading rows that repeat where it breaks; no page that begins with a
    table's rows or ends with a title. The workbook: A4 pages of one
    orientation, one page wide (each row's label with its values), each
    under the report's title and going on with a whole table."""
    faults = []
    rtf = open(os.path.join(folder, "EN50160_Protocol.rtf"), encoding="latin-1").read()
    width = rtf_setting(rtf, "paperw", 12240) - rtf_setting(rtf, "margl", 1800) - rtf_setting(rtf, "margr", 1800)
    height = rtf_setting(rtf, "paperh", 15840) - rtf_setting(rtf, "margt", 1440) - rtf_setting(rtf, "margb", 1440)
    pictures = re.findall(r"\\pict\\pngblip\\picw(\d+)\\pich(\d+)\\picwgoal(\d+)\\pichgoal(\d+)", rtf)
    if len(pictures) != 1:
        faults.append(f"the rich text holds the pictures {pictures}")
    for w, h, goal_w, goal_h in ((int(v) for v in p) for p in pictures):
        if goal_w > width or goal_h > height or abs(goal_w * h - goal_h * w) > max(w, h):
            faults.append(f"the picture of {w} x {h} pixels is placed {goal_w} x {goal_h} twips on pages that print "
                          f"{width} x {height}")
    for n, _ in TITLES:
        title = re.search(r"\\b Table %d\. " % n, rtf)
        rows = re.match(r"[^\n]*\\par\r?\n(\\trowd[^\n]*)", rtf[title.start():]) if title else None
        if not rows or "\\trhdr" not in rows.group(1):
            faults.append(f"Table {n} begins with no heading row: {rows.group(1)[:60] if rows else None}")

    pdf = os.path.join(workdir, "EN50160_Protocol.pdf")
    text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True, timeout=60).stdout
    pages = [[line.strip() for line in page.splitlines() if line.strip()] for page in text.split("\f")]
    pages = [page for page in pages if page]
    title = re.compile(r"(Table \d+|Figure \d+)\. ")
    for number, page in enumerate(pages, 1):
        if not (page[0] == "EN 50160 report" or title.match(page[0])):
            faults.append(f"page {number} of the rich text begins with {page[0]!r}")
        if title.match(page[-1]) and not page[-1].startswith("Figure"):
            faults.append(f"page {number} of the rich text ends with the title {page[-1]!r}")
    listed = subprocess.run(["pdfimages", "-list", pdf], capture_output=True, text=True, timeout=60).stdout
    images = [line.split() for line in listed.splitlines()[2:] if line.split()]
    caption = [n for n, page in enumerate(pages, 1) if page[0].startswith("Figure 1. ")]
    for image in images:
        page, w, h, x_ppi, y_ppi = int(image[0]), int(image[3]), int(image[4]), int(image[12]), int(image[13])
        # Shown at w / x-ppi by h / y-ppi inches; a twip is a 1440th of one.
        # (whole pixels per inch: within a hundredth)
        if [page] != caption or w * 1440 > width * x_ppi * 1.01 or h * 1440 > height * y_ppi * 1.01 or \
                abs(x_ppi - y_ppi) > 1:
            faults.append(f"the picture on page {page} (the caption's: {caption}), {w} x {h} pixels at {x_ppi} x "
                          f"{y_ppi} ppi, pages printing {width} x {height} twips")

    books = os.path.join(workdir, "workbook")
    converted = subprocess.run(["soffice", f"-env:UserInstallation=file://{workdir}/office", "--headless",
                                "--convert-to", "pdf", "--outdir", books, os.path.join(folder, "EN50160_Protocol.xlsx")],
                               capture_output=True, text=True, timeout=300)
    printed = os.path.join(books, "EN50160_Protocol.pdf")
    if converted.returncode != 0 or not os.path.isfile(printed):
        return faults + [f"LibreOffice did not print the workbook: {converted.stdout}{converted.stderr}"]
    info = subprocess.run(["pdfinfo", "-f", "1", "-l", "99", printed], capture_output=True, text=True,
                          timeout=60).stdout
    sizes = set(re.findall(r"^Page +\d+ size: +(.*)$", info, re.M))
    if sizes not in ({"595.304 x 841.89 pts (A4)"}, {"841.89 x 595.304 pts (A4)"}):
        faults.append(f"the workbook prints on pages of {sizes}")
    sheet = subprocess.run(["pdftotext", "-layout", printed, "-"], capture_output=True, text=True, timeout=60).stdout
    # Every page under the report's title, the tables whole: a page goes on
    # with a table's title (or a section's), never with a table's rows.
    for number, page in enumerate(sheet.split("\f"), 1):
        lines = [line.strip() for line in page.splitlines() if line.strip()]
        if lines and (lines[0] != "EN 50160 report" or number > 1 and not (
                title.match(lines[1]) or lines[1] in ("Customer data", "Limits"))):
            faults.append(f"page {number} of the printed workbook begins with {lines[:2]}")
    # Rows of Tables 1 and 2, 6 and 11, 12 to 15 and the limits with as many values as they hold.
    for label, values in (("H25", [4, 7]), ("Upper (maximum)", [4, 8]), ("Count", [4] * 4),
                          ("Nominal voltage (phase)", [1])):
        lines = [re.split(r"\s{2,}", line.split(label, 1)[1].strip()) for line in sheet.splitlines()
                 if line.strip().startswith(label)]
        if sorted(len(fields) for fields in lines) != values:
            faults.append(f"the printed workbook's rows {label!r}: {lines}")
    return faults


def keep_pictures(folder, shots):
    """The run's pictures of the program's windows, kept for a person to look at."""
    os.makedirs(shots, exist_ok=True)
    for name in OUTPUTS:
        if name.endswith(".png") and os.path.isfile(os.path.join(folder, name)):
            shutil.copyfile(os.path.join(folder, name), os.path.join(shots, "scripts-run-" + name))


def main():
    source, build = sys.argv[1], sys.argv[2]
    workdir = tempfile.mkdtemp(prefix="scripts_run.")
    scenario = os.path.join(workdir, "scenario")
    with open(scenario, "w") as out:
        out.write(SCENARIO)
    outputs = os.path.join(workdir, "output")
    # 30 simulated minutes: the intervals before, with and after the dip.
    # The recorder at port 30000, as scripts/run starts it for the program's
    # defaults, on a loopback address of this test's own.
    address = loopback_address(28)
    why = cannot_listen(address)
    if why:
        print(why)
        return 1
    env = dict(os.environ, RUN_NO_BUILD="1", BUILD_DIR=build, RUN_SECONDS="30", PQ_SIM=scenario,
               PQ_SIM_SPEED="20", RUN_OUT=outputs, RUN_ADDRESS=address)
    env.pop("PQ_ROOT", None)
    env.pop("RUN_PORT", None)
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
        faults += check_paper(outputs, workdir)
    if faults:
        print(output)
    faults += check_clean(root_of(output), "after the run")
    keep_pictures(outputs, os.path.join(build, "display-shots"))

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
