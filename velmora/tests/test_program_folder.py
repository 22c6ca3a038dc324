"""The program folder scripts/program-folder makes from the build's holds
what the program reads at run time, the same as the build's own folder.

    test_program_folder.py SOURCE_DIR BUILD_VELMORA_DIR
"""
import filecmp
import os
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

failures = []
with tempfile.TemporaryDirectory() as tmp:
    target = os.path.join(tmp, "program")
    subprocess.run([os.path.join(source, "scripts", "program-folder"), built, target], check=True)
    for name in READ_AT_RUN_TIME:
        if not os.path.isfile(os.path.join(target, name)):
            failures.append("missing in the made program folder: " + name)
    # Everything the made folder holds is the build's file, byte for byte, and
    # nothing of the build's own (objects, make files) came along.
    for folder, _, files in os.walk(target):
        for f in files:
            rel = os.path.relpath(os.path.join(folder, f), target)
            if not filecmp.cmp(os.path.join(target, rel), os.path.join(built, rel), shallow=False):
                failures.append("differs from the build's: " + rel)
            if rel.endswith((".cmake", ".a", ".o")) or f == "Makefile" or rel.startswith("CMakeFiles"):
                failures.append("a build file in the program folder: " + rel)

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
