#!/usr/bin/env python3
"""Fails when a file of the application includes a header of a higher floor.

Every folder under app/ stands on a floor; a header or source (tests
included) may include headers of its own floor and of the floors below it.
A new library gets its row in FLOORS; a folder without one fails the check.

usage: check_layering.py [APP_DIR]
"""
import os
import re
import sys

# Folder or file under app/ (the longest matching one counts) and its floor.
FLOORS = {
    "core": 0,
    "protocol/client": 1,  # daemon client, gps, devices, capability table
    # The command table's lookups; the table itself is the ground library
    # platform/cv2_command_table, whose names the security database copies.
    "protocol/server/xml/TCommand.cpp": 1,
    "database": 1,
    "configuration": 2,
    # The manager's interface: the registry builds, owns and deletes it.
    "measurement/IMeasurement.h": 2,
    # The protocol, the command families and the commands, which take their
    # services from the registry; the measurement manager.
    "protocol/server/xml": 3,
    "measurement": 3,
    "handlers": 3,  # handler loop, handler commands, handlees
    "application": 4,  # the cv2app program
    # The update program (its package check is platform/cv2_firmware).
    "administer": 0,
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
SOURCES = (".h", ".hpp", ".cpp", ".cc")


def floor_of(path):
    """The floor of a path relative to app/, None for an unknown folder."""
    best = None
    for folder in FLOORS:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return None if best is None else (best, FLOORS[best])


def main():
    app = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(__file__))
    top_folders = {entry for entry in os.listdir(app) if os.path.isdir(os.path.join(app, entry))}
    faults = []
    for directory, _, files in os.walk(app):
        for name in sorted(files):
            if not name.endswith(SOURCES):
                continue
            path = os.path.relpath(os.path.join(directory, name), app)
            own = floor_of(path)
            if own is None:
                faults.append(f"{path}: its folder has no floor in check_layering.py")
                continue
            with open(os.path.join(app, path), encoding="utf-8", errors="replace") as source:
                text = source.read()
            for included in INCLUDE.findall(text):
                # Local helpers ("TLogCapture.h") and other libraries of the
                # repository lie outside the floors.
                if "/" not in included or included.split("/")[0] not in top_folders:
                    continue
                target = floor_of(included)
                if target is None:
                    faults.append(f'{path}: includes "{included}", whose folder has no floor')
                elif target[1] > own[1]:
                    faults.append(f'{path} (floor {own[1]}, {own[0]}) includes "{included}" '
                                  f"(floor {target[1]}, {target[0]})")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) reach up a floor")
        return 1
    print("every include stays on its floor or below")
    return 0


if __name__ == "__main__":
    sys.exit(main())
