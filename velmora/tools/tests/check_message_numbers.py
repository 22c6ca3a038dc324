#!/usr/bin/env python3
"""Fails on a message number the program's code names that a shipped message
file lacks: every text the code looks up by a written-out number ("69.083f",
LRS(36, 16)) must be in every message file of the folder, or a control shows
the run-time's missing-text note in that language.

Numbers the code computes (a first number plus a step) are not seen here;
the panel audit, which runs the caption routines, shows those texts.

usage: check_message_numbers.py SOURCE_FOLDER MESSAGE_FOLDER
"""
import glob
import os
import re
import sys

# A float literal of the message form, not part of a longer number or name.
WRITTEN = re.compile(r"(?<![\w.])(\d{1,3})\.(\d{3})f\b")
BY_PARTS = re.compile(r"\bLRS\(\s*(\d+)\s*,\s*(\d+)\s*\)")
ENTRY = re.compile(r"(\d+)\.(\d{3})\t")
# Float constants of the code that have the message form but are no message.
NOT_MESSAGES = {(0, 1), (0, 301), (1, 777), (12, 745), (99, 999)}


def used_numbers(folder):
    used = {}
    for path in glob.glob(os.path.join(folder, "**", "*.[ch]pp"), recursive=True) + glob.glob(
        os.path.join(folder, "**", "*.h"), recursive=True
    ):
        if os.sep + "tests" + os.sep in path or os.sep + "fuzz" + os.sep in path:
            continue
        with open(path, encoding="latin-1") as f:
            text = f.read()
        for pattern in (WRITTEN, BY_PARTS):
            for m in pattern.finditer(text):
                number = (int(m[1]), int(m[2]))
                if number not in NOT_MESSAGES:
                    used.setdefault(number, set()).add(os.path.relpath(path, folder))
    return used


def main():
    source, messages = sys.argv[1:3]
    files = sorted(glob.glob(os.path.join(messages, "msg_*.txt")))
    if not files:
        sys.exit(f"no message files in {messages}")
    used = used_numbers(source)
    failed = False
    for path in files:
        with open(path, encoding="latin-1") as f:
            have = {(int(m[1]), int(m[2])) for m in map(ENTRY.match, f) if m}
        missing = sorted(set(used) - have)
        for number in missing:
            print(f"{os.path.basename(path)} lacks {number[0]}.{number[1]:03d}, used in {', '.join(sorted(used[number]))}")
        print(f"{os.path.basename(path)}: {len(used)} numbers used, {len(missing)} missing")
        failed |= bool(missing)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
