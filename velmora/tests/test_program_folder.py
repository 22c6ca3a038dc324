"""The program folder scripts/program-folder makes holds what the program
reads at run time as it ships: the source's files byte for byte (the
message files and the player as the build makes them), nothing of the
build's own, and never what a run of the program in the build's folder
changed there (its settings, the run's paths in them).

    test_program_folder.py SOURCE_DIR BUILD_VELMORA_DIR
"""
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

source, built = sys.argv[1], sys.argv[2]

# Files the program opens at run time, named here independently of the list:
# the default definitions and their parameters, the type and start files,
# the message files, the report templates and macro documents, the panel
# files and pictures, a variable list of the evaluation.
READ_AT_RUN_TIME = [
    "vdf_31/euro.vdf", "vdf_31/HarmonicsTriggerDefaultParameter.ini", "vdf_34/euro.vdf",
    "ini7100.def", "ini7140.def", "Cx1.cfg", "Cx2.cfg", "def-file.ini", "program.ini", "sensors.dat",
    "format2k.dat", "Iconlst.dat", "VersionCv2.inf",
    "message/msg_usa.dat", "message/language.dat",
    "Macros/EN50160_Ascii_eng.txt", "Macros/EN50160_Excel_eng.txt", "Macros/EN50160_Word_eng.rtf",
    "Macros/WordExport.doc", "Macros/ExcelExport.xls", "Export/Export_to_Word.xls",
    "MainWin_.uir", "graph_d.uir", "Upp.ico", "Flagging.ico",
    "VarListDef/VarList_TSH.csv", "velmora_player",
]
# Where a shipped file lies in the source, by the program folder's place
# it goes to (the folder itself: ""); the build makes the rest.
SHIPPED_FROM = {"": ["uir", "config"], "Macros": ["macros", "config"], "Export": ["export"]}
MADE_BY_THE_BUILD = ("message/", "velmora_player")


def shipped(rel):
    """The source's file a program folder's file is, or None."""
    place, _, rest = rel.partition("/")
    if place not in SHIPPED_FROM or not rest:
        place, rest = "", rel
    for folder in SHIPPED_FROM[place]:
        path = os.path.join(source, "velmora", folder, rest)
        if os.path.isfile(path):
            return path
    return None


def made(target, failures, what):
    """Checks a made program folder: what the program reads, each file as it
    ships, no build file."""
    for name in READ_AT_RUN_TIME:
        if not os.path.isfile(os.path.join(target, name)):
            failures.append(f"{what}: missing in the made program folder: {name}")
    for folder, _, files in os.walk(target):
        for f in files:
            rel = os.path.relpath(os.path.join(folder, f), target)
            if rel.endswith((".cmake", ".a", ".o")) or f == "Makefile" or rel.startswith("CMakeFiles"):
                failures.append(f"{what}: a build file in the program folder: {rel}")
            elif rel.startswith(MADE_BY_THE_BUILD):
                if not filecmp.cmp(os.path.join(target, rel), os.path.join(built, rel), shallow=False):
                    failures.append(f"{what}: differs from the build's: {rel}")
            elif not shipped(rel):
                failures.append(f"{what}: not shipped: {rel}")
            elif not filecmp.cmp(os.path.join(target, rel), shipped(rel), shallow=False):
                failures.append(f"{what}: differs from the shipped one: {rel}")


failures = []
with tempfile.TemporaryDirectory() as tmp:
    target = os.path.join(tmp, "program")
    subprocess.run([os.path.join(source, "scripts", "program-folder"), built, target], check=True)
    made(target, failures, "from the build")
    # A build folder the program ran in: its settings hold the run's paths
    # and places, a station list it wrote lies beside them. A program folder
    # made from it is the shipped one all the same, also where an earlier
    # one stood.
    run_in = os.path.join(tmp, "build-velmora")
    shutil.copytree(target, run_in)
    with open(os.path.join(run_in, "program.ini"), "a") as ini:
        ini.write(f"[EXPORT]\nExport_ArchivePath={run_in}/Data\n[PanelAttribute]\nPANEL_AttrWindowZoom=0\n")
    with open(os.path.join(run_in, "def-file.ini"), "a") as ini:
        ini.write(f"[RecentlyUsed]\nFile0={run_in}/day.def\n")
    with open(os.path.join(run_in, "station.ini"), "w") as ini:
        ini.write("[STATION_00]\nStationName = Day\n")
    for folder in (run_in, target):
        with open(os.path.join(folder, "Macros", "left-by-a-run.txt"), "w") as left:
            left.write("a run's file\n")
    subprocess.run([os.path.join(source, "scripts", "program-folder"), run_in, target], check=True)
    made(target, failures, "from a build folder the program ran in")

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
