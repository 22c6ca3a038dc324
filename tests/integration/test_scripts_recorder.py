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

usage: test_scripts_recorder.py SOURCE_DIR BUILD_DIR
"""
import os
import re
import signal
import socket
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from loopback_address import RECORDER_PORT, cannot_listen, loopback_address  # noqa: E402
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


def ask(source, address, port, user, password):
    command = (f"<command_set><user><name>{user}</name><secret>{password}</secret></user>"
               "<command type='get_user_list'/></command_set>")
    return subprocess.run([os.path.join(source, "scripts", "send_command_set"), "--host", address, "--port", port],
                          input=command, capture_output=True, text=True, timeout=120).stdout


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
    for fault in faults:
        print(fault)
    if faults:
        return 1
    print(f"scripts/recorder served at {ADDRESS}:{RECORDER_PORT}, answered a check and the administrator's command "
          "set after it, and Ctrl-C and SIGTERM stopped the daemon and cv2app and removed their files")
    return 0


if __name__ == "__main__":
    sys.exit(main())
