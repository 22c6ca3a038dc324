#!/usr/bin/env python3
"""scripts/recorder as a person starts it to try the PC program by hand: on
a loopback address of its own at port 30000, where the program looks with
its default settings (the free-port rule gives way here, see
loopback_address.py). It prints where it serves and the administrator's
login; a reachability check (a connection closed unused, as the program
makes where it cannot ping) followed at once by a command set with that
login is answered; Ctrl-C (SIGINT to its process group, as a terminal
sends it) or SIGTERM stops the daemon and cv2app and removes its files.
--help prints the usage; a wrong argument exits 2; an address and port
already taken end it with a message and start nothing.

A measurement a person starts by hand some time after the recorder (21
simulated minutes, past the single dip and swell of scripts/run.scn)
records the dips and swells its scenario repeats every 10 minutes: its
200 ms RMS values of 20 minutes show at least one dip below 80 % and one
swell above 110 % of 230 V on each phase.

usage: test_scripts_recorder.py SOURCE_DIR BUILD_DIR
"""
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from loopback_address import RECORDER_PORT, cannot_listen, loopback_address  # noqa: E402
from test_default_definition_volts import channel_settings, hardware_command  # noqa: E402
from test_scripts_run import check_clean, root_of, started_by  # noqa: E402

ADDRESS = loopback_address(27)
SERVES = re.compile(r"^== the recorder serves at (\S+):(\d+); the administrator: user (\S+), password (\S+)$", re.M)


def start(source, build, *arguments):
    env = dict(os.environ, BUILD_DIR=build)
    env.pop("PQ_ROOT", None)
    return subprocess.Popen([os.path.join(source, "scripts", "recorder")] + list(arguments), env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, start_new_session=True)


def read_until_serving(recorder):
    """What it printed up to the line that it serves (all of it, if it ended)."""
    said = ""
    for line in recorder.stdout:
        said += line
        if line.startswith("== Ctrl-C stops it"):
            break
    return said


def send(source, address, port, command, user="admin", password="run-secret", raw=None):
    whole = f"<command_set><user><name>{user}</name><secret>{password}</secret></user>{command}</command_set>"
    extra = ["--raw", raw] if raw else []
    return subprocess.run([os.path.join(source, "scripts", "send_command_set"), "--host", address, "--port", port]
                          + extra, input=whole, capture_output=True, text=True, timeout=120).stdout


def ask(source, address, port, user, password):
    return send(source, address, port, "<command type='get_user_list'/>", user, password)


def clock(source, address, port):
    """The recorder's clock in seconds (UTC), 0 when it does not say."""
    found = re.search(r"<utc>.*<seconds>(\d+)</seconds>\s*</utc>", send(source, address, port,
                                                                      "<command type='get_time'/>"), re.S)
    return int(found.group(1)) if found else 0


# The measurement by hand: the 200 ms RMS values of the three phases, with
# the channel settings of the shipped default definition.
def by_hand_definition(source):
    settings = channel_settings(os.path.join(source, "velmora", "config", "vdf_31", "euro.vdf"))
    capabilities = "".join(
        f"<capability><type>3</type><channel>{c}</channel><flags>2</flags><size><samples>600</samples></size>"
        f"<database><collection>U</collection><entity>{c + 1}</entity></database></capability>" for c in range(3))
    return ("<description>by hand</description><MeasureVersion>1</MeasureVersion>"
            "<command type='write_daemon_configuration'><flags><run>no</run><reset>yes</reset></flags></command>"
            f"{hardware_command(settings)}"
            "<command type='write_daemon_configuration'><flags><run>yes</run></flags></command>"
            f"<command type='request_capability'>{capabilities}</command>")


def stored_values(source, address, port, workdir):
    """The stored 200 ms RMS values by phase: (seconds, value) pairs."""
    raw = os.path.join(workdir, "u.raw")
    send(source, address, port, "<command type='get_capability_record_data'><reply_type>binary_xml</reply_type>"
         "<measurement><name>byhand</name><version>1</version></measurement><time><begin><seconds>0</seconds>"
         "</begin><end><seconds>2147483647</seconds></end></time><collection id='0'><name>U</name></collection>"
         "</command>", raw=raw)
    read = subprocess.run([sys.executable, os.path.join(source, "app", "database", "optimized_sqlite", "tests",
                                                        "read_binary_reply.py"), raw], capture_output=True, text=True)
    values = {}
    for line in read.stdout.splitlines():
        fields = line.split()
        if len(fields) == 5:
            values.setdefault(int(fields[0]), []).append((int(fields[2]), float(fields[1])))
    return values


def runs(values, beyond):
    """How many separate runs of values beyond the threshold (a minute apart at least)."""
    count, last = 0, None
    for seconds, value in values:
        if beyond(value):
            if last is None or seconds - last > 60:
                count += 1
            last = seconds
    return count


NOMINAL, AFTER, RECORDED = 230.0, 1260, 1200


def events_by_hand(source, build):
    why = cannot_listen(ADDRESS)
    if why:
        return [f"by hand: {why}"]
    recorder = start(source, build, "--address", ADDRESS)
    try:
        said = read_until_serving(recorder)
        serving = SERVES.search(said)
        if not serving:
            return [f"by hand: it did not say where it serves:\n{said}{recorder.stdout.read()}"]
        address, port = serving.group(1), serving.group(2)
        started = clock(source, address, port)
        if not started:
            return ["by hand: the recorder does not say its clock"]
        # A guard against a hang only: the recorder's clock runs 60 times
        # real time, whatever the load.
        deadline = time.monotonic() + 600
        while clock(source, address, port) < started + AFTER:
            if time.monotonic() > deadline:
                return [f"by hand: the recorder's clock did not reach {AFTER} s past its start"]
            time.sleep(1)
        reply = send(source, address, port, "<command type='set_measurement'><measurement><name>byhand</name>"
                     f"<description>by hand</description><data><![CDATA[{by_hand_definition(source)}]]></data>"
                     "</measurement></command>")
        if "<success/>" not in reply:
            return ["by hand: set_measurement refused:\n" + reply]
        reply = send(source, address, port, "<command type='start_measurement'><measurement><name>byhand</name>"
                     "<version>1</version></measurement></command>")
        if "<success/>" not in reply:
            return ["by hand: start_measurement refused:\n" + reply]
        begun = clock(source, address, port)
        with tempfile.TemporaryDirectory() as workdir:
            deadline = time.monotonic() + 600
            while True:
                values = stored_values(source, address, port, workdir)
                if all(values.get(e) and values[e][-1][0] >= begun + RECORDED for e in (1, 2, 3)):
                    break
                if time.monotonic() > deadline:
                    return [f"by hand: the stored values did not reach {RECORDED} s past the measurement's start "
                            f"{begun}: " + ", ".join(f"L{e} {v[-1][0] if v else 'none'}" for e, v in
                                                     sorted(values.items()))]
                time.sleep(1)
        faults = []
        for e in (1, 2, 3):
            window = [(t, v) for t, v in values[e] if begun <= t < begun + RECORDED]
            dips = runs(window, lambda v: v < 0.8 * NOMINAL)
            swells = runs(window, lambda v: v > 1.1 * NOMINAL)
            print(f"by hand: L{e}: {len(window)} values of the 20 minutes recorded from {AFTER} s after the "
                  f"recorder's start: {dips} dips, {swells} swells (lowest {min(v for _, v in window):.1f} V, "
                  f"highest {max(v for _, v in window):.1f} V)")
            if dips < 1 or swells < 1:
                faults.append(f"by hand: L{e} recorded {dips} dips and {swells} swells in 20 minutes")
        return faults
    finally:
        if recorder.poll() is None:
            os.killpg(recorder.pid, signal.SIGTERM)
            try:
                recorder.wait(timeout=120)
            except subprocess.TimeoutExpired:
                os.killpg(recorder.pid, signal.SIGKILL)
                recorder.wait()


def serves_and_stops(source, build, how, stop):
    faults = []
    why = cannot_listen(ADDRESS)
    if why:
        return [f"{how}: {why}"]
    recorder = start(source, build, "--address", ADDRESS)
    try:
        said = read_until_serving(recorder)
        serving = SERVES.search(said)
        root = root_of(said)
        if not serving or not root:
            return [f"{how}: it did not say where it serves and who may log in:\n{said}{recorder.stdout.read()}"]
        address, port, user, password = serving.groups()
        if (address, port) != (ADDRESS, str(RECORDER_PORT)):
            faults.append(f"{how}: it serves at {address}:{port}, asked {ADDRESS}:{RECORDER_PORT}")
        names = sorted(open(f"/proc/{pid}/comm").read().strip() for pid in started_by(root))
        if names != ["cv2app", "pq_cv2_zavi"]:
            faults.append(f"{how}: it runs {names}, not the daemon and cv2app")
        # The program's check where it cannot ping, then its command set.
        socket.create_connection((address, int(port)), timeout=30).close()
        reply = ask(source, address, port, user, password)
        if "<success/>" not in reply or f"<name>{user}</name>" not in reply:
            faults.append(f"{how}: the command set after the check was not answered as {user}: {reply!r}")
        stop(recorder)
        try:
            status = recorder.wait(timeout=120)
        except subprocess.TimeoutExpired:
            return faults + [f"{how}: it did not end"]
        want = 128 + (signal.SIGINT if how == "Ctrl-C" else signal.SIGTERM)
        if status != want:
            faults.append(f"{how}: it ended with {status}, not {want}")
        faults += [f"{how}: {fault}" for fault in check_clean(root, "after it stopped")]
        return faults
    finally:
        if recorder.poll() is None:
            os.killpg(recorder.pid, signal.SIGKILL)
            recorder.wait()


def refusals(source, build):
    faults = []
    usage = subprocess.run([os.path.join(source, "scripts", "recorder"), "--help"], capture_output=True, text=True,
                           timeout=60)
    if usage.returncode != 0 or "usage: scripts/recorder [--address ADDRESS] [--port PORT]" not in usage.stdout:
        faults.append(f"--help: {usage.returncode} {usage.stdout!r}")
    for arguments, why in ((["--bogus"], "unknown argument '--bogus'"), (["--port", "70000"], "1 to 65535"),
                           (["--port"], "--port needs a port")):
        run = subprocess.run([os.path.join(source, "scripts", "recorder")] + arguments, capture_output=True,
                             text=True, timeout=60, env=dict(os.environ, BUILD_DIR=build))
        if run.returncode != 2 or why not in run.stderr:
            faults.append(f"{arguments}: {run.returncode} {run.stdout + run.stderr!r}")
    # The address and port held by someone else: a message, nothing started.
    holder = socket.socket()
    holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        holder.bind((ADDRESS, RECORDER_PORT))
        holder.listen()
    except OSError as error:
        holder.close()
        return faults + [f"taken: {ADDRESS}:{RECORDER_PORT} cannot be held for the case ({error.strerror})"]
    try:
        recorder = start(source, build, "--address", ADDRESS)
        said, _ = recorder.communicate(timeout=120)
        if recorder.returncode != 1 or f"cv2app cannot listen on {ADDRESS}:{RECORDER_PORT}: Address already in use" \
                not in said:
            faults.append(f"taken: {recorder.returncode} {said!r}")
        if root_of(said):
            faults.append(f"taken: it started the daemon all the same: {said!r}")
    finally:
        holder.close()
    return faults


def main():
    source, build = sys.argv[1], sys.argv[2]
    faults = refusals(source, build)
    faults += serves_and_stops(source, build, "Ctrl-C", lambda recorder: os.killpg(recorder.pid, signal.SIGINT))
    faults += serves_and_stops(source, build, "SIGTERM", lambda recorder: recorder.send_signal(signal.SIGTERM))
    faults += events_by_hand(source, build)
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"scripts/recorder served at {ADDRESS}:{RECORDER_PORT}, answered a check and the administrator's command "
          "set after it, and Ctrl-C and SIGTERM stopped the daemon and cv2app and removed their files; a "
          "measurement started by hand 21 minutes after it recorded dips and swells")
    return 0


if __name__ == "__main__":
    sys.exit(main())
