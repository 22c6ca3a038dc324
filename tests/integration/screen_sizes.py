"""What the tests that play on the screen at several sizes share: a desktop
of each size played on in turn, and a size's grabs kept with its counts."""
import os
import shutil
import tempfile

from test_scripts_run_on_screen import Desktop, counted, popups_met


def play_at_each_size(name, build, sizes, play):
    """Calls play(size, desktop, folder) on a desktop of each size, a folder of
    its own under a temporary one (kept with PQ_KEEP_TEMP); play returns its
    faults and what it said. Returns (faults, unplayed, played) for outcome."""
    folder = tempfile.mkdtemp(prefix=name + ".")
    faults, unplayed, played = [], [], False
    try:
        for size in sizes:
            desktop = Desktop(size, build)
            if desktop.why or desktop.fault:
                desktop.stop()
                if desktop.why:
                    unplayed.append((size, desktop.why))
                else:
                    faults.append(f"{size}: {desktop.fault}")
                continue
            try:
                got, said = play(size, desktop, os.path.join(folder, size))
            finally:
                desktop.stop()
            played = True
            if said:
                print(said)
            faults += got
    finally:
        if os.environ.get("PQ_KEEP_TEMP"):
            print("kept", folder)
        else:
            shutil.rmtree(folder, ignore_errors=True)
    return faults, unplayed, played


def keep_grabs(shots, build, prefix, size, counts, output):
    """Copies a size's grabs to BUILD_DIR/display-shots as
    "<prefix>-<size>-<name>" and prints the player's counts and the popups
    it met."""
    kept = os.path.join(build, "display-shots")
    os.makedirs(kept, exist_ok=True)
    for name in os.listdir(shots):
        shutil.copy2(os.path.join(shots, name), os.path.join(kept, f"{prefix}-{size}-{name}"))
    print(f"{size}: {counted(counts)}")
    print(f"{size}: the popups met: " + ("; ".join(popups_met(output)) or "none"))
