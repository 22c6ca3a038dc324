"""A private desktop (Xvfb of a size with a window manager) for the tests
that play the program on the screen, started by pq_desktop, the display
tests' own start-up: the environment to run a program on it, and why it
could not start. Only a machine that lacks the programs (Xvfb, the window
manager not installed) skips such a test (exit status SKIPPED); a desktop
whose programs are there and do not come up, or a pq_desktop that fails or
crashes, is a fault of the test.

The tool is PQ_DESKTOP when set (ctest sets it), else pq_desktop in the
build folder given."""
import os
import signal
import subprocess

SKIPPED = 77


class Desktop:
    """`display` once the desktop manages windows; `why` when the machine
    lacks its programs; `fault` when it did not come up otherwise."""

    def __init__(self, size, build_dir):
        tool = os.environ.get("PQ_DESKTOP") or os.path.join(build_dir, "platform", "cvi", "display", "tests",
                                                             "pq_desktop")
        self.display = self.why = self.fault = None
        try:
            self.process = subprocess.Popen([tool, size], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                            stderr=subprocess.DEVNULL, text=True)
        except OSError as error:
            self.process = None
            self.fault = f"{tool} cannot be started: {error}"
            return
        said = self.process.stdout.readline().strip()
        if said.startswith("DISPLAY="):
            self.display = said[len("DISPLAY="):]
            return
        if said.startswith("SKIP: "):
            self.why = said[len("SKIP: "):]
        elif said.startswith("FAIL: "):
            self.fault = f"the desktop did not start: {said[len('FAIL: '):]}"
        else:
            self.fault = f"pq_desktop {self.how_it_ended()} before it said its display" + (
                f", saying {said!r}" if said else "")
        self.stop()

    def how_it_ended(self):
        """How pq_desktop ended: by its status or the signal that ended it."""
        try:
            status = self.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            return "did not end"
        if status < 0:
            return f"was ended by signal {signal.Signals(-status).name}"
        return f"ended with status {status}"

    def env(self, base=None):
        """The environment of a program on this desktop: its DISPLAY, no
        session bus or accessibility bus, never headless."""
        env = dict(os.environ if base is None else base, DISPLAY=self.display, GSETTINGS_BACKEND="memory",
                   GTK_A11Y="none")
        env.pop("PQ_HEADLESS", None)
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def ended(self):
        """Why the desktop is gone while it should not be, or None."""
        if self.process and self.process.poll() is not None:
            return f"the desktop (Xvfb and its window manager) ended with status {self.process.returncode}"
        return None

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(timeout=60)
            except subprocess.TimeoutExpired:
                self.process.terminate()
                self.process.wait()


def outcome(faults, unplayed, played):
    """The exit status of a test that plays on desktops, its faults printed:
    `unplayed` holds (what, why) for each part the machine's lack of the
    desktop's programs left unplayed. Skipped only when nothing was played
    and nothing found; a part left unplayed beside a part played, or beside
    faults, is a fault too (the programs were there)."""
    if unplayed and not played and not faults:
        print("skipped: no desktop to play on:", "; ".join(f"{what}: {why}" for what, why in unplayed))
        return SKIPPED
    faults = faults + [f"{what}: not played: {why}" for what, why in unplayed]
    for fault in faults:
        print(fault)
    return 1 if faults else 0
