"""The temporary folder of a test that runs the program: removed when the
test ends, kept with PQ_KEEP_TEMP=1 to look into a failing run (the
program's log, its program.ini and pictures). Its own module, importing
nothing of the tests, so that every test reaches it."""
import os
import shutil


def remove_unless_kept(folder):
    if os.environ.get("PQ_KEEP_TEMP"):
        print(f"kept: {folder}")
    else:
        shutil.rmtree(folder, ignore_errors=True)
