#!/usr/bin/env python3
"""A definition saved under a name typed without its extension, and the
command emulation panel's reply to STOPMEASUREMENT, played through real
input on a private X server with openbox (pq_desktop; velmora_player, every
step once through the X server), from a program folder as the build makes
it (scripts/program-folder; the program's own defaults).

saved_names_and_replies/save-open.play: File > New definition, File > Save
as with "north_bay3_en50160" typed into the chooser, File > Open with
"north_bay3_en50160.vdf". Checked: the program folder holds
north_bay3_en50160.vdf and no file of the bare name; the Open chooser
listed it and took it, and the settings editor shows it.

saved_names_and_replies/stop.play, the program with /debugcx2 beside the
daemon and cv2app as scripts/run starts them (scripts/recorder-start),
listening at port 30000 on a loopback address of the test's own, with a
measurement running (200 ms RMS of the three phases, started by a command
set): GETMEASURELIST, STOPMEASUREMENT of that measurement's name and
version, GETMEASURELIST again, each sent from the panel. Checked: each
reply shows in the popup "Command emulation" as its command is sent (the
first lists the measurement as running, the second is "OK", the third no
longer lists it as running) and the recorder runs no measurement
afterwards.

Screenshots and the program's log land in BUILD_DIR/display-shots as
"saved-names-<size>-*"; the test prints the player's count of steps,
clicks, keys, wheel turns and popups, and the popups it met. Skipped (exit
77) where Xvfb or openbox is not installed. PQ_KEEP_TEMP=1 keeps the temporary folder.

usage: test_saved_names_and_replies_on_screen.py SOURCE_DIR BUILD_DIR [WIDTHxHEIGHT...]
"""
import functools
import os
import re
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from loopback_address import RECORDER_PORT, cannot_listen, loopback_address  # noqa: E402
from test_person_day_on_screen import Recorder, active_version  # noqa: E402
from test_scripts_recorder import by_hand_definition  # noqa: E402
from screen_sizes import keep_grabs, play_at_each_size, play_on, program_folder  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
PLAYS = os.path.join(HERE, "saved_names_and_replies")
SAVED = "north_bay3_en50160"
MEASUREMENT = "running"
# The recorder's loopback address by screen size (tests/support/README.md).
ADDRESS_NUMBERS = {"1024x768": 41, "1920x1080": 42}


def popups(log):
    """The popups the player met, in order: (title, text, answer and path)."""
    found = []
    # A popup's text may run over lines, up to the next line of the player
    # or of the run-time; the player's notes while it answers have no answer.
    for block in re.split(r"\n(?=player:|velmora_player:|cvi:)", "\n" + log):
        said = re.fullmatch(r'player: popup "([^"]*)": (.*) -> (-?\d+ ?.*)', block.strip("\n"), re.S)
        if said:
            found.append((said.group(1), said.group(2), said.group(3)))
    return found


def play(program, play_file, variables, arguments, size, desktop, faults, played):
    """Plays one play file, its faults and counts added to the size's: the
    player's output and the program's."""
    run, how, counts = play_on(desktop, program, os.path.join(PLAYS, play_file), variables, f"{size}: {play_file}",
                               arguments)
    faults += how
    played[:] = [a + b for a, b in zip(played, counts)]
    return run.stdout + run.stderr


def saved_and_opened(source, build, size, folder, desktop, played):
    faults = []
    program = program_folder(source, build, os.path.join(folder, "save-program"))
    out = os.path.join(folder, "out")
    os.makedirs(out, exist_ok=True)
    log = play(program, "save-open.play", dict(RUN_OUT=out, RUN_PACE="0.3", PQ_PLAY_SHOTS=out), [], size, desktop,
               faults, played)
    if not os.path.isfile(os.path.join(program, SAVED + ".vdf")):
        faults.append(f"{size}: Save as of \"{SAVED}\" wrote no {SAVED}.vdf into the program folder: "
                      f"{sorted(os.listdir(program))}")
    if os.path.exists(os.path.join(program, SAVED)):
        faults.append(f"{size}: Save as of \"{SAVED}\" wrote a file without an extension")
    opened = [p for p in popups(log) if p[0] == "Open definition"]
    if not opened or f"{SAVED}.vdf" not in opened[0][2].split("(it listed:")[-1]:
        faults.append(f"{size}: File > Open did not list {SAVED}.vdf: {opened}")
    elif not opened[0][2].startswith(f"1 {os.path.join(program, SAVED)}.vdf"):
        faults.append(f"{size}: File > Open did not take {SAVED}.vdf: {opened[0][2]}")
    return log, faults


def stopped_by_the_panel(source, build, size, folder, desktop, played):
    address = loopback_address(ADDRESS_NUMBERS.get(size, ADDRESS_NUMBERS["1024x768"]))
    why = cannot_listen(address)
    if why:
        return "", [f"{size}: {why}"]
    recorder = Recorder(source, build, address)
    faults = []
    try:
        if not recorder.root:
            return "", [f"{size}: the recorder did not start: " + " / ".join(recorder.said)]
        definition = by_hand_definition(source)
        reply = recorder.send(f"<command type='set_measurement'><measurement><name>{MEASUREMENT}</name><description>"
                              f"{MEASUREMENT}</description><data><![CDATA[{definition}]]></data></measurement>"
                              "</command>")
        reply += recorder.send(f"<command type='start_measurement'><measurement><name>{MEASUREMENT}</name><version>1"
                               "</version></measurement></command>")
        if active_version(recorder, MEASUREMENT) != "1":
            return "", [f"{size}: measurement \"{MEASUREMENT}\" does not run on the recorder: {reply[-600:]}"]
        program = program_folder(source, build, os.path.join(folder, "stop-program"))
        out = os.path.join(folder, "out")
        os.makedirs(out, exist_ok=True)
        variables = dict(RUN_OUT=out, RUN_PACE="0.3", PQ_PLAY_SHOTS=out, RUN_ADDRESS=address, MEASUREMENT=MEASUREMENT)
        log = play(program, "stop.play", variables, ["/debugcx2"], size, desktop, faults, played)
        replies = [(text, answer) for title, text, answer in popups(log) if title.lower() == "command emulation"]
        running = f"A {MEASUREMENT} 1"
        wanted = [("the list", lambda text: text.startswith("OK") and running in text),
                  ("the stop", lambda text: text.strip() == "OK"),
                  ("the list after it", lambda text: text.startswith("OK") and running not in text)]
        titled = [title for title, _, _ in popups(log) if title.lower() == "command emulation"]
        if titled and any(title != "Command emulation" for title in titled):
            faults.append(f"{size}: a reply popup is titled otherwise: {titled}")
        if len(replies) != len(wanted) or not all(check(text) for (_, check), (text, _) in zip(wanted, replies)):
            faults.append(f"{size}: the replies shown, each as its command was sent, should be "
                          f"{[what for what, _ in wanted]}: {replies}")
        if active_version(recorder, MEASUREMENT) is not None:
            faults.append(f"{size}: measurement \"{MEASUREMENT}\" still runs after STOPMEASUREMENT")
        return log, faults
    finally:
        recorder.stop()


def both_plays(source, build, size, desktop, folder):
    """Plays both at one size on one desktop: their faults."""
    played = [0, 0, 0, 0, 0]
    log, faults = saved_and_opened(source, build, size, folder, desktop, played)
    more, said = stopped_by_the_panel(source, build, size, folder, desktop, played)
    faults += said
    log += more
    out = os.path.join(folder, "out")
    with open(os.path.join(out, "program.log"), "w") as kept:
        kept.write(log)
    keep_grabs(out, build, "saved-names", size, played, log)
    return faults, None


def main():
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    source, build = sys.argv[1], sys.argv[2]
    sizes = sys.argv[3:] or ["1024x768", "1920x1080"]
    return play_at_each_size(
        "saved_names_and_replies", build, sizes, functools.partial(both_plays, source, build),
        f"at {', '.join(sizes)}: Save as of \"{SAVED}\" wrote {SAVED}.vdf, which File > Open listed and opened; the "
        "command emulation panel's STOPMEASUREMENT ended the running measurement and each reply showed in the popup "
        "\"Command emulation\" as its command was sent", under=os.path.join(build, "person-day-runs"))


if __name__ == "__main__":
    sys.exit(main())
