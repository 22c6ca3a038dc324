#!/usr/bin/env python3
"""scripts/run on an existing build: it shows the iecmon values and cv2app's
reply, and leaves no process and no temporary directory behind, whether it
ends by itself or is interrupted.

usage: test_scripts_run.py SOURCE_DIR BUILD_DIR
"""
import os
import re
import signal
import subprocess
import sys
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


def main():
    source, build = sys.argv[1], sys.argv[2]
    env = dict(os.environ, RUN_NO_BUILD="1", BUILD_DIR=build, RUN_SECONDS="2")
    env.pop("PQ_ROOT", None)
    script = os.path.join(source, "scripts", "run")
    faults = []

    run = subprocess.run([script], env=env, capture_output=True, text=True, timeout=120)
    output = run.stdout + run.stderr
    if run.returncode != 0:
        faults.append(f"run ended with {run.returncode}")
    for text in ("U_L1", "f_L1", "<command_set_result>", "<name>admin</name>"):
        if text not in output:
            faults.append(f"run printed no {text!r}")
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
        if line.startswith("== iecmon"):
            time.sleep(0.5)
            # As a terminal's Ctrl-C: the whole foreground group.
            os.killpg(interrupted.pid, signal.SIGINT)
            break
    rest, _ = interrupted.communicate(timeout=60)
    output += rest
    faults += check_clean(root_of(output), "after an interrupt")

    for fault in faults:
        print(fault)
    if faults:
        print(output)
        return 1
    print("scripts/run showed the values and the reply and left nothing behind")
    return 0


if __name__ == "__main__":
    sys.exit(main())
