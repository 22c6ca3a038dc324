#!/usr/bin/env python3
"""Fails when a library of the PC program reaches up a floor.

Every folder under velmora/ holds one library and stands on a floor; FOLDERS
lists them from the bottom, in the order their links give. A source or header
of a library may include headers of its own folder and of the folders listed
before it, and a library may link only the libraries of those folders; an
include of another folder names it ("evaluation/info_buffer.h"). Tests and
fuzz targets wire the whole program and lie outside the floors. A call that
goes up goes through a registered service, whose header lies below.
A new folder gets its row in FOLDERS; a folder without one fails the check.

usage: check_layering.py [VELMORA_DIR]
"""
import os
import re
import sys

# From the bottom: (floor, folder); "." is the program's own files.
FOLDERS = [
    (1, "stations"),  # the station list and the link mode
    (1, "shell"),  # the main window, messages, settings, the services
    (1, "xml"),  # XML texts, builders and reply readers
    (2, "link"),  # the links to recorders
    (2, "translator"),
    (2, "definition"),  # definition files and the routines editors and evaluations share
    (2, "commands"),  # the command layer
    (3, "download"),  # the record download and reconstruction
    (4, "evaluation"),  # records, loading and preparation; draws nothing
    (5, "graph"),  # diagrams and tables of prepared data
    (6, "views"),  # the graph preparation front ends
    (6, "editors"),
    (6, "transfer"),  # the transfer panel and batch copy
    (6, "connect"),
    (6, "trigger"),  # the trigger and transient panels
    (6, "service"),
    (6, "firmware"),
    (6, "online"),
    (6, "reports"),
    (6, "servicepanels"),
    (7, "."),  # program_services, program_callbacks, main
    (7, "tools"),  # the player, the audit, the code generators
]
# Folders of data files, without code.
DATA_FOLDERS = {"config", "export", "macros", "message", "uir"}
# Folders that wire the whole program: outside the floors.
OUTSIDE = {"tests", "fuzz"}

RANK = {folder: rank for rank, (_, folder) in enumerate(FOLDERS)}
FLOOR = dict((folder, floor) for floor, folder in FOLDERS)
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
SOURCES = (".h", ".hpp", ".cpp", ".cc")


def folder_of(relpath):
    """The library folder of a path relative to velmora/ ("." for the
    program's own files), None for tests and fuzz targets."""
    parts = relpath.split("/")
    if any(part in OUTSIDE for part in parts[:-1]):
        return None
    return parts[0] if len(parts) > 1 else "."


def describe(folder):
    return f"floor {FLOOR[folder]}, {folder}"


def header_folders(velmora):
    """Basename -> folders of the program's library headers."""
    found = {}
    for directory, dirs, files in os.walk(velmora):
        dirs[:] = [d for d in dirs if d not in OUTSIDE and d not in DATA_FOLDERS]
        for name in files:
            if name.endswith((".h", ".hpp")):
                rel = os.path.relpath(os.path.join(directory, name), velmora)
                found.setdefault(name, set()).add(folder_of(rel))
    return found


def include_faults(velmora):
    faults = []
    headers = header_folders(velmora)
    for directory, dirs, files in os.walk(velmora):
        dirs[:] = sorted(d for d in dirs if d not in OUTSIDE and d not in DATA_FOLDERS)
        for name in sorted(files):
            if not name.endswith(SOURCES):
                continue
            path = os.path.relpath(os.path.join(directory, name), velmora)
            own = folder_of(path)
            if own not in RANK:
                faults.append(f"{path}: its folder has no floor in check_layering.py")
                continue
            with open(os.path.join(velmora, path), encoding="utf-8", errors="replace") as source:
                text = source.read()
            for included in INCLUDE.findall(text):
                if os.path.exists(os.path.join(velmora, directory, included)):
                    target = folder_of(os.path.relpath(os.path.join(directory, included), velmora))
                elif os.path.exists(os.path.join(velmora, included)):
                    target = folder_of(included)
                elif included in headers:
                    # A bare name of another folder's header says no floor.
                    faults.append(f'{path}: includes "{included}" without its folder '
                                  f"({', '.join(sorted(headers[included]))})")
                    continue
                else:
                    continue  # a header of the platform or a system header
                if target is None or target not in RANK:
                    faults.append(f'{path}: includes "{included}", whose folder has no floor')
                elif RANK[target] > RANK[own]:
                    faults.append(f'{path} ({describe(own)}) includes "{included}" ({describe(target)})')
    return faults


def cmake_libraries(velmora):
    """The program's libraries: name -> folder, name -> linked names, and the
    alias names, from the CMake files of the library folders."""
    folders, links, aliases = {}, {}, set()
    for directory, dirs, files in os.walk(velmora):
        dirs[:] = sorted(d for d in dirs if d not in OUTSIDE and d not in DATA_FOLDERS)
        if "CMakeLists.txt" not in files:
            continue
        rel = os.path.relpath(directory, velmora)
        with open(os.path.join(directory, "CMakeLists.txt"), encoding="utf-8") as cmake:
            text = re.sub(r"#[^\n]*", "", cmake.read())
        for kind, name, rest in re.findall(r"add_(library|executable)\(\s*(\w+)([^)]*)\)", text):
            alias = re.search(r"ALIAS\s+(\w+)", rest)
            folders[name] = folder_of(rel + "/x") if rel != "." else "."
            if alias:
                aliases.add(name)
        for name, rest in re.findall(r"target_link_libraries\(\s*(\w+)([^)]*)\)", text):
            links.setdefault(name, []).extend(
                word for word in rest.split() if word not in ("PUBLIC", "PRIVATE", "INTERFACE"))
    return folders, links, aliases


def link_faults(velmora):
    faults = []
    folders, links, aliases = cmake_libraries(velmora)
    # One library a folder (the program's own files and the tools hold several).
    per_folder = {}
    for name, folder in folders.items():
        if name.startswith("velmora_") and name not in aliases:
            per_folder.setdefault(folder, []).append(name)
    for folder, names in sorted(per_folder.items()):
        if folder not in (".", "tools") and len(names) > 1:
            faults.append(f"{folder} holds {len(names)} libraries: {', '.join(sorted(names))}")
    for name in sorted(links):
        own = folders.get(name)
        if own is None or own not in RANK:
            if own is not None:
                faults.append(f"{name} ({own}): its folder has no floor in check_layering.py")
            continue
        for linked in links[name]:
            if linked.startswith("cv2app_"):
                faults.append(f"{name} ({describe(own)}) links {linked} of the recorder application")
            target = folders.get(linked)
            if target is None or target == own:
                continue  # outside the program, or a library of the same folder
            if target not in RANK:
                faults.append(f"{name} links {linked}, whose folder has no floor")
            elif RANK[target] > RANK[own]:
                faults.append(f"{name} ({describe(own)}) links {linked} ({describe(target)})")
    return faults


def main():
    velmora = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(__file__))
    faults = include_faults(velmora) + link_faults(velmora)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) or link(s) reach up a floor")
        return 1
    print(f"{len(FOLDERS)} folders on their floors")
    return 0


if __name__ == "__main__":
    sys.exit(main())
