"""A private desktop (Xvfb of a size with a window manager) for the tests
that play the program on the screen, started by pq_desktop, the display
tests' own start-up: the environment to run a program on it, and why it
could not start (such a test is then skipped with exit status SKIPPED).

The tool is PQ_DESKTOP when set (ctest sets it), else pq_desktop in the
build folder given."""
import os
import subprocess

SKIPPED = 77


class Desktop:
    """`display` once the desktop manages windows; `why` when it cannot."""

    def __init__(self, size, build_dir):
        tool = os.environ.get("PQ_DESKTOP") or os.path.join(build_dir, "platform", "cvi", "display", "tests",
                                                             "pq_desktop")
        self.display = self.why = None
        try:
            self.process = subprocess.Popen([tool, size], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                            stderr=subprocess.DEVNULL, text=True)
        except OSError as error:
            self.process = None
            self.why = f"{tool} cannot be started: {error}"
            return
        said = self.process.stdout.readline().strip()
        if said.startswith("DISPLAY="):
            self.display = said[len("DISPLAY="):]
        else:
            self.why = said[len("SKIP: "):] if said.startswith("SKIP: ") else f"pq_desktop said {said!r}"
            self.stop()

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
