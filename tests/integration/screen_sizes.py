"""What the tests that play on the screen at several sizes share: a desktop
of each size played on in turn, a program folder as the build makes it, the
player run on it, and a size's grabs kept with its counts."""
import os
import shutil
import subprocess
import tempfile

from kept_folder import remove_unless_kept
from test_scripts_run_on_screen import Desktop, by_the_x_server, counted, outcome, popups_met


def play_at_each_size(name, build, sizes, play, passed=None, under=None):
    """Calls play(size, desktop, folder) on a desktop of each size, a folder of
    its own under a temporary one (kept with PQ_KEEP_TEMP); play returns its
    faults and what it said, printed once the desktop is gone. Returns the
    test's exit status (outcome), printing `passed`, if any, when all held.
    The temporary folder is made in `under` when given: a play that types
    whole paths into a file chooser wants it below the build folder, as GTK's
    chooser lists each folder of a typed path, and a /tmp of many runs held
    it for minutes."""
    if under:
        os.makedirs(under, exist_ok=True)
    folder = tempfile.mkdtemp(prefix=name + ".", dir=under)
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
        remove_unless_kept(folder)
    status = outcome(faults, unplayed, played)
    if status == 0 and passed:
        print(passed)
    return status


def program_folder(source, build, folder):
    """The program folder as the build makes it (scripts/program-folder): the
    program's own defaults."""
    subprocess.run(["bash", os.path.join(source, "scripts", "program-folder"), os.path.join(build, "velmora"), folder],
                   check=True, stdout=subprocess.DEVNULL, timeout=300)
    return folder


def play_on(desktop, program, play, variables, what, arguments=(), timeout=900):
    """Plays the play file with the program folder's player on the desktop,
    the variables added to the desktop's environment: the run, its faults
    (not played by the X server, the player stopped; each led by `what`) and
    the player's counts."""
    run = subprocess.run([os.path.join(program, "velmora_player"), play, *arguments], cwd=program,
                         env=dict(desktop.env(), **variables), capture_output=True, text=True, errors="replace",
                         timeout=timeout)
    faults, counts = by_the_x_server(run.stdout, what)
    if run.returncode != 0:
        said = run.stdout.strip() or " / ".join(run.stderr.strip().splitlines()[-5:])
        if desktop.ended():
            said += f" ({desktop.ended()})"
        faults.append(f"{what}: the player stopped ({run.returncode}): {said}")
    return run, faults, counts


def keep_grabs(shots, build, prefix, size, counts, output):
    """Copies a size's grabs and logs to BUILD_DIR/display-shots as
    "<prefix>-<size>-<name>" and prints the player's counts and the popups
    it met."""
    kept = os.path.join(build, "display-shots")
    os.makedirs(kept, exist_ok=True)
    for name in sorted(os.listdir(shots)):
        if name.endswith((".png", ".log")):
            shutil.copy2(os.path.join(shots, name), os.path.join(kept, f"{prefix}-{size}-{name}"))
    print(f"{size}: {counted(counts)}")
    print(f"{size}: the popups met: " + ("; ".join(popups_met(output)) or "none"))
