#!/usr/bin/env python3
"""A person's day on the PC program, played through real input on a private
X server with openbox (pq_desktop; velmora_player, the play files beside
this script, every step once through the X server, popups and file
choosers answered by their buttons and fields),
from a program folder as the program ships (scripts/program-folder, the
program's own defaults), made after the program ran once in the build's
folder with an export made (run-from-the-build-folder.play, headless, on a
stand-in for that folder): the program folder's settings must be the
shipped ones whatever a run there wrote. Beside the daemon and
cv2app started as scripts/run starts them (scripts/recorder-start) with
their default configuration, listening at port 30000, where the program
looks by default, on a loopback address of the test's own
(loopback_address.py).

day-1.play, the morning: start, a new station "Day", connected by Ethernet
with the administrator's login, File > New definition from the default,
the event thresholds (tab 2) and the EN 50160 limits (tab 3) typed, the
definition saved, sent and started by Initialise, File > Exit. The recorder
then records (the simulated supply with a dip and a swell) until its
10-minute values reach 40 minutes past the supply's start. day-2.play, the
afternoon, while it still records: the program again, connected, the
transfer into a new folder and name typed into the chooser, File > Open of
the copy, its RMS graph, its event table (saved as text), its EN 50160
evaluation, panel and text report read to its last line, Export Word and
Excel, Window > Close all windows, File > Exit.

Checked: the station list, the saved definition and the text report hold
what was typed; the copy holds the measurement; every popup that showed is
one the play files name (any other, a group called damaged or a connection
error, fails the step that showed it, naming its title and text); the event table lists the scenario's dip and swell on each phase;
the Word and Excel reports are written into the program's export folder and
handed to the desktop's viewer (PQ_DOCUMENT_VIEWER, person_day/viewer); the
program's log says no handle "does not exist" (a closed window read again);
after each window's screenshot the player grabs the whole screen and checks
it against the program's windows (the `check` step: a menu bar drawn
outside its window, anything the program does not draw, labels of one axis
over each other), a fault failing the step; the text report's last line
must show in a grab of the screen once Ctrl+End has taken it there (the
`last` step). Every step leaves its
screenshot, kept in BUILD_DIR/display-shots as "person-day-<size>-*.png" beside the text read from the report window, the
saved event table and the program's log, with the screen grabs checked
("person-day-<size>-day-*-screen.png"); a step that fails keeps the screen
there too ("person-day-<size>-play-line*.png", a popup the play does not
name "person-day-<size>-play-popup.png"). The player must say it plays by
the X server; the test prints how many steps, clicks, keys, wheel turns
and popups it needed, and the popups it met.

The suite plays it at 1024x768 (ctest person_day_on_screen) and 1920x1080
(person_day_on_screen_1920x1080) side by side. Skipped (exit 77) only where Xvfb or openbox is not installed;
a desktop that does not come up fails it, and so do the faults of a size
played before another cannot be. PQ_KEEP_TEMP=1 keeps the temporary folder
of the run.

usage: test_person_day_on_screen.py SOURCE_DIR BUILD_DIR [WIDTHxHEIGHT...]
"""
import filecmp
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from loopback_address import RECORDER_PORT, cannot_listen, loopback_address  # noqa: E402
from test_scripts_run_on_screen import Desktop, by_the_x_server, counted, popups_met  # noqa: E402
from desktop import outcome  # noqa: E402
from kept_folder import remove_unless_kept  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
# Lines of the program's log that are faults wherever they show.
LOG_FAULTS = ("does not exist",)
# What the day's first part types, and where the saved definition keeps it.
TYPED = {"DipThreshold": 85.0, "SwellThreshold": 115.0, "VFall": 92.0, "Overvoltage": 108.0}
SHOTS = ["day-01-start.png", "day-02-station.png", "day-03-ethernet.png", "day-04-login.png", "day-05-connected.png",
         "day-06-new-definition.png", "day-07-tab2.png", "day-08-tab3.png", "day-09-send.png", "day-10-recording.png",
         "day-11-restart.png", "day-12-connected.png", "day-13-transfer.png", "day-14-evaluation.png",
         "day-15-rms.png", "day-16-events.png", "day-17-en50160.png", "day-18-text-report.png",
         "day-19-text-report-end.png", "day-20-closed.png"]
# The supply the recorder simulates (scripts/run.scn): a dip to 60 % for
# 120 ms at 900.3 s and a swell to 118 % for 100 ms at 1200.5 s on each
# phase of 230 V, both beyond the thresholds typed (85 %, 115 %); the day
# copies once the 10-minute values reach this far past the supply's start.
NOMINAL = 230.0
EVENTS = [("Dips", 60.0, 120.0), ("Swells", 118.0, 100.0)]
RECORDED_SECONDS = 2400
# The recorder's loopback address by screen size (tests/support/README.md):
# the suite plays both sizes side by side.
ADDRESS_NUMBERS = {"1024x768": 21, "1920x1080": 29}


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


class Recorder:
    """The daemon and cv2app as scripts/run starts them (scripts/recorder-start),
    in a shell of their own that stops them when it is terminated; cv2app
    listens on the address given at port 30000, as an installed recorder
    does for the program's defaults, or on 127.0.0.1 at a free port."""

    def __init__(self, source, build, address=None):
        self.source, self.build = source, build
        self.address = address or "127.0.0.1"
        listen = dict(listen_address=address, listen_port=str(RECORDER_PORT)) if address else {}
        self.shell = subprocess.Popen(
            ["bash", "-c", '. "$here/scripts/recorder-start" && echo "port $port" && echo "sim $PQ_SIM" && '
                           'echo "speed $PQ_SIM_SPEED" && echo "root $PQ_ROOT" && wait'],
            env=dict(os.environ, here=source, build=build, **listen), stdout=subprocess.PIPE,
            stderr=subprocess.STDOUT, text=True)
        self.port = self.root = None
        # The simulated recorder's scenario and speed: every tool on its root
        # must be given them, or it takes the shared clock for another
        # recorder's and starts it afresh at the host's time and pace.
        self.simulator = {}
        self.said = []
        for line in self.shell.stdout:
            self.said.append(line.rstrip())
            if line.startswith("port "):
                self.port = line.split()[1]
            elif line.startswith("sim "):
                self.simulator["PQ_SIM"] = line.rstrip("\n")[4:]
            elif line.startswith("speed "):
                self.simulator["PQ_SIM_SPEED"] = line.rstrip("\n")[6:]
            elif line.startswith("root "):
                self.root = line.split()[1]
                break

    def send(self, command, raw=None):
        whole = ("<command_set><user><name>admin</name><secret>run-secret</secret></user>"
                 f"{command}</command_set>")
        extra = ["--raw", raw] if raw else []
        return subprocess.run([os.path.join(self.source, "scripts", "send_command_set"), "--host", self.address,
                               "--port", self.port] + extra,
                              input=whole, capture_output=True, text=True, timeout=120).stdout

    def scenario(self, what):
        subprocess.run([os.path.join(self.build, "platform", "pqdev", "pqsim_scenario"), what],
                       env=dict(os.environ, PQ_ROOT=self.root, **self.simulator), check=False, timeout=60)

    def log_tails(self, lines=15):
        """The last lines of the recorder's logs: why it stored nothing."""
        said = []
        for name in ("cv2app/cv2app.log", "var/log/pq_cv2_zavi.log", "var/log/cv2app_error.log"):
            path = os.path.join(self.root, name)
            if os.path.isfile(path):
                tail = open(path, errors="replace").read().splitlines()[-lines:]
                said.append(f"{name}:\n  " + "\n  ".join(tail))
        return "\n".join(said)

    def stop(self):
        if self.shell.poll() is None:
            self.shell.terminate()
            self.shell.wait(timeout=60)


def active_version(recorder, name):
    listed = recorder.send("<command type='get_measurement_list'/>")
    found = re.search(r"<active>\s*<measurement id=.0.>\s*<name>" + name + r"</name>\s*<version>(\d+)</version>", listed)
    return found.group(1) if found else None


def latest_interval(recorder, name, version, workdir):
    """The time of the latest 10-minute value of the measurement the
    recorder holds, as the PC reads them (0 with none)."""
    raw = os.path.join(workdir, "stored.raw")
    recorder.send("<command type='get_capability_record_data'><reply_type>binary_xml</reply_type>"
                  f"<measurement><name>{name}</name><version>{version}</version></measurement><time><begin><seconds>0"
                  "</seconds></begin><end><seconds>2147483647</seconds></end></time><collection id='0'><name>EN</name>"
                  "</collection></command>", raw)
    read = subprocess.run([sys.executable, os.path.join(recorder.source, "app", "database", "optimized_sqlite", "tests",
                                                        "read_binary_reply.py"), raw], capture_output=True, text=True)
    latest_interval.last_reply = (read.stdout + read.stderr).strip()[:400]
    return max([int(line.split()[2]) for line in read.stdout.splitlines() if len(line.split()) == 5], default=0)


def recorder_clock(recorder):
    """The recorder's clock in seconds (UTC), 0 when it does not say."""
    found = re.search(r"<utc>.*<seconds>(\d+)</seconds>\s*</utc>", recorder.send("<command type='get_time'/>"), re.S)
    return int(found.group(1)) if found else 0


# The text report window's key lines, as the program holds its text: the
# label of a line and what it must show (the copy's name, the limits typed
# in the morning, the 10-minute values the recorder stored).
REPORT_LINES = [("EN 50160 report", ""), ("Definition file:", "day.def"), ("Dip threshold:", "85.00%"),
                ("Swell threshold:", "115.00%"), ("Lower limit 95 %:", "92.00%"), ("Upper limit 95 %:", "108.00%")]


def report_faults(path):
    """The text the report window held when the day read it back."""
    if not os.path.isfile(path):
        return ["the text report window's text was not read back"]
    lines = [line.strip() for line in open(path, encoding="latin-1")]
    faults = []
    for label, want in REPORT_LINES:
        line = next((line for line in lines if line.startswith(label)), None)
        if line is None:
            faults.append(f"the text report window holds no line {label!r}")
        elif want not in line[len(label):]:
            faults.append(f"the text report window's line {line!r} does not show {want!r}")
    # The copy's 10-minute values: some present, over a span of time.
    present = next((line for line in lines if line.startswith("10-minute intervals present:")), "")
    share = re.search(r"([\d.]+)%", present)
    if not share or float(share.group(1)) <= 0:
        faults.append(f"the text report window shows {present!r}, not the 10-minute values stored")
    span = [next((line.split(":", 1)[1].strip() for line in lines if line.startswith(label)), "")
            for label in ("Begin:", "End:")]
    if not span[0] or span[0] == span[1]:
        faults.append(f"the text report window shows no span of time: begin {span[0]!r}, end {span[1]!r}")
    return faults


def event_faults(path):
    """The event table as the program saved it as text (its numbers with a
    decimal comma): the scenario's dip and swell, once on each phase, their
    extreme value within 1 % of the nominal voltage and their duration
    within a cycle."""
    try:
        table = open(path, encoding="latin-1").read()
    except OSError:
        return ["the event table was not saved as text"]
    faults = []
    for kind, percent, duration in EVENTS:
        rows = re.findall(r"^" + kind + r" +U (L\d) +(\S+ \S+) +([\d,]+)ms +([\d,]+) \[V\]", table, re.M)
        want = NOMINAL * percent / 100
        if sorted(phase for phase, _, _, _ in rows) != ["L1", "L2", "L3"] or any(
                abs(float(lasted.replace(",", ".")) - duration) > 20 or
                abs(float(value.replace(",", ".")) - want) > NOMINAL * 0.01 for _, _, lasted, value in rows):
            faults.append(f"the event table lists the {kind.lower()} {rows}, the supply has one a phase to "
                          f"{want:g} V for {duration:g} ms:\n{table}")
    return faults


def play_part(program, play_file, env, size, faults, log, desktop, played):
    run = subprocess.run([os.path.join(program, "velmora_player"), os.path.join(HERE, "person_day", play_file),
                          "/localhost"], cwd=program, env=env, capture_output=True, text=True, timeout=900)
    log.append(run.stdout + run.stderr)
    how, counts = by_the_x_server(run.stdout, f"{size}: {play_file}")
    faults += how
    played[:] = [a + b for a, b in zip(played, counts)]
    if run.returncode != 0:
        # An end with nothing on stdout (the X connection lost, a fatal
        # message of the run-time) says why only on stderr.
        said = run.stdout.strip() or " / ".join(run.stderr.strip().splitlines()[-5:])
        if desktop.ended():
            said += f" ({desktop.ended()})"
        faults.append(f"{size}: {play_file}: the player stopped ({run.returncode}): {said}")
    return run.returncode == 0


def build_folder_after_a_run(source, build, workdir, size):
    """A stand-in for the build's program folder (BUILD_DIR/velmora) that the
    program ran in once, as the README has a person run it there, with its
    EN 50160 report of a recorded week exported: its settings then hold that
    run's paths (the export folder its own "Data"). Its folder and faults."""
    run_in = os.path.join(workdir, size, "build-velmora")
    subprocess.run(["bash", os.path.join(source, "scripts", "program-folder"), os.path.join(build, "velmora"), run_in],
                   check=True, stdout=subprocess.DEVNULL, timeout=300)
    week = os.path.join(workdir, size, "recorded")
    shutil.copytree(os.path.join(source, "velmora", "reports", "tests", "recorded"), week)
    env = dict(os.environ, PQ_HEADLESS="1")
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    run = subprocess.run([os.path.join(run_in, "velmora_player"), os.path.join(HERE, "person_day",
                                                                              "run-from-the-build-folder.play"),
                          os.path.join(week, "enweek.def")], cwd=run_in, env=env, capture_output=True, text=True,
                         timeout=300)
    faults = [] if run.returncode == 0 else [f"{size}: the run in the build's folder stopped: {run.stdout.strip()}"]
    if not glob.glob(os.path.join(run_in, "Data", "EN50160_Protocol.xlsx")):
        faults.append(f"{size}: the run in the build's folder exported nothing into {run_in}/Data")
    return run_in, faults


def settings_faults(program, source):
    """The program folder's settings files that are not the shipped ones."""
    shipped = os.path.join(source, "velmora", "config")
    return [f"the program folder's {name} is not the shipped one" for name in sorted(os.listdir(shipped))
            if name.endswith(".ini") and not filecmp.cmp(os.path.join(program, name), os.path.join(shipped, name),
                                                         shallow=False)]


def play(source, build, size, workdir):
    desktop = Desktop(size, build)
    if desktop.why:
        return None, [desktop.why]
    if desktop.fault:
        return "", [f"{size}: {desktop.fault}"]
    faults = []
    # The recorder as installed but for its listen address: port 30000, where
    # the program looks with its default settings, on a loopback address of
    # this test's own, so that tests side by side all use port 30000 (the
    # free-port rule gives way here: the program must reach it without a
    # port in its settings).
    address = loopback_address(ADDRESS_NUMBERS.get(size, ADDRESS_NUMBERS["1024x768"]))
    why = cannot_listen(address)
    if why:
        desktop.stop()
        return "", [f"{size}: {why}"]
    recorder = Recorder(source, build, address)
    try:
        if not recorder.root:
            return "", [f"{size}: the recorder did not start: " + " / ".join(recorder.said)]
        # The program folder as the program ships, nothing added, made from
        # a build folder the program ran in: its settings are the program's
        # defaults all the same (its export folder its own "Data").
        run_in, ran = build_folder_after_a_run(source, build, workdir, size)
        faults += ran
        program = os.path.join(workdir, size, "program")
        out = os.path.join(workdir, size, "out")
        os.makedirs(out)
        subprocess.run(["bash", os.path.join(source, "scripts", "program-folder"), run_in, program], check=True,
                       stdout=subprocess.DEVNULL, timeout=300)
        faults += [f"{size}: {fault}" for fault in settings_faults(program, source)]
        exports = os.path.join(program, "Data")
        env = dict(desktop.env(), RUN_OUT=out, RUN_PACE="0.3", PQ_ROOT=recorder.root, RUN_ADDRESS=address,
                   PQ_DOCUMENT_VIEWER=os.path.join(HERE, "person_day", "viewer"), PQ_PLAY_SHOTS=out)
        log = []
        played = [0, 0, 0, 0, 0]
        play_part(program, "day-1.play", env, size, faults, log, desktop, played)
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
        version = None if faults else active_version(recorder, "day")
        if not faults and not version:
            faults.append(f"{size}: measurement \"day\" is not running on the recorder after it was sent")
        if version:
            # The supply's dip and swell from now on; the afternoon comes once
            # the recorder's 10-minute values reach past both.
            begun = recorder_clock(recorder)
            if not begun:
                faults.append(f"{size}: the recorder does not say its clock")
            recorder.scenario("start")
            # A loaded recorder stores its values later than its clock runs:
            # waited for as long as they come, the limit only a guard against
            # a recorder that stopped storing them.
            deadline, latest = time.monotonic() + 600, None
            while begun:
                reached = latest_interval(recorder, "day", version, workdir)
                if reached >= begun + RECORDED_SECONDS:
                    break
                if reached != latest:
                    deadline, latest = time.monotonic() + 600, reached
                if time.monotonic() > deadline:
                    faults.append(f"{size}: the recorder's 10-minute values of \"day\" (version {version}) did not "
                                  f"reach {RECORDED_SECONDS} s past {begun}, none stored for 600 s (recorder clock "
                                  f"{recorder_clock(recorder)}, the last reply read: "
                                  f"{getattr(latest_interval, 'last_reply', '')!r}); " + recorder.log_tails())
                    break
                time.sleep(1)
        if version and not faults:
            play_part(program, "day-2.play", env, size, faults, log, desktop, played)
            if active_version(recorder, "day") != version:
                faults.append(f"{size}: measurement \"day\" did not record through the afternoon")
            for name in ("afternoon/day.def", "afternoon/day.EN"):
                if not os.path.isfile(os.path.join(out, name)):
                    faults.append(f"{size}: the transfer left no {name}")
            for pattern, what in (("EN50160_Protocol.txt", "the text report"),
                                  ("EN50160_Protocol.xlsx", "the Excel report"),
                                  ("WordExport_*.rtf", "the Word report")):
                written = glob.glob(os.path.join(exports, pattern))
                if not written:
                    faults.append(f"{size}: {what} was not written into the export folder {exports}")
            viewed = os.path.join(out, "viewed.txt")
            viewed = open(viewed).read().split("\n") if os.path.isfile(viewed) else []
            for suffix in (".rtf", ".xlsx"):
                if not any(line.endswith(suffix) for line in viewed):
                    faults.append(f"{size}: no {suffix} report was handed to the desktop's viewer: {viewed}")
            faults += [f"{size}: {f}" for f in report_faults(os.path.join(out, "day-18-text-report.txt"))]
            faults += [f"{size}: {f}" for f in event_faults(os.path.join(out, "events.txt"))]
        text = "\n".join(log)
        # The run-time's word for a handle that names nothing (a window the
        # person closed, read again by the program) is the program's fault.
        faults += [f"{size}: the program's log says {line.strip()!r}" for line in text.splitlines()
                   if any(fault in line for fault in LOG_FAULTS)]
        with open(os.path.join(out, "program.log"), "w") as kept:
            kept.write(text)
        shots = os.path.join(build, "display-shots")
        os.makedirs(shots, exist_ok=True)
        for name in SHOTS:
            if not os.path.isfile(os.path.join(out, name)):
                faults.append(f"{size}: no screenshot {name}")
        for name in sorted(os.listdir(out)):
            if name in ("program.log", "events.txt") or (name.startswith(("day-", "play-")) and
                                                          name.endswith((".png", ".txt"))):
                shutil.copyfile(os.path.join(out, name), os.path.join(shots, f"person-day-{size}-{name}"))
        print(f"{size}: the output folder: {sorted(os.listdir(out))}, the export folder: "
              f"{sorted(os.listdir(exports)) if os.path.isdir(exports) else 'none'}")
        print(f"{size}: the player played by the X server: {counted(played)}")
        # Every popup was one the play files name (the player fails any
        # other, a copy's "damaged" group among them).
        print(f"{size}: the popups met: " + ("; ".join(popups_met(text)) or "none"))
        return text, faults
    finally:
        recorder.stop()
        desktop.stop()


def main():
    # Stopped (ctest's time-out): the recorder and the desktop go too, so
    # that the next run finds port 30000 of its address free.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    source, build = sys.argv[1], sys.argv[2]
    sizes = sys.argv[3:] or ["1024x768", "1920x1080"]
    # Below the build folder, not /tmp: the day types whole paths into the
    # file choosers, and GTK's chooser lists and sorts each folder of a typed
    # path on the program's thread; a /tmp of hundreds of other runs' entries
    # held it for minutes on a loaded machine.
    runs = os.path.join(build, "person-day-runs")
    os.makedirs(runs, exist_ok=True)
    workdir = tempfile.mkdtemp(prefix="person_day_on_screen.", dir=runs)
    try:
        faults, unplayed, played = [], [], False
        for size in sizes:
            log, said = play(source, build, size, workdir)
            if log is None:
                unplayed += [(size, why) for why in said]
                continue
            played = played or bool(log)
            faults += said
        status = outcome(faults, unplayed, played)
        if status == 0:
            print(f"the person's day played through real input at {', '.join(sizes)}: the typed limits {TYPED} are in "
                  "the saved definition and the text report of the copy taken while it recorded; the event table "
                  "lists the dip and the swell; the Word and Excel reports are written and handed to the viewer")
        return status
    finally:
        remove_unless_kept(workdir)


if __name__ == "__main__":
    sys.exit(main())
