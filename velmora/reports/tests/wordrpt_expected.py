#!/usr/bin/env python3
"""The export data file a text-box window gives, written independently of
the program: wordrpt_expected.py KIND SYSTEM ITEM KEEPPOINT < lines (UTF-8 as
Latin-1 bytes, one text-box line per input line, each ending in a line
feed; the box's last line is not exported). Writes the file's
bytes (CR LF line ends) to standard output."""
import sys

kind, system, item, keep_point = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4] == "1"
markers = {"TABELLE": "{OnLineTable7100}", "M4TABLE": "{OnLineTable7140}", "PANELTEXT": "{PHASOR7100}"}
# The box's last line is never exported.
lines = sys.stdin.buffer.read().decode("latin-1").split("\n")[:-1][:-1]


def cuts(index):
    if kind == "PANELTEXT":
        return [15, 32] if index >= 3 else []
    if kind == "M4TABLE":
        return [14, 23, 42, 57]
    if system in (1, 3):
        return [6, 19]
    if system not in (0, 2, 4):
        return []
    return [6] + ([19, 33, 47] if index <= 6 else []) + ([61] if index <= 5 else [])


def trim(text):
    return text.strip(" ") if kind == "M4TABLE" else text.rstrip(" ")


out = [markers[kind]]
for index, line in enumerate(lines):
    if item == 8:
        out.append(trim(line))
        continue
    if line == "":
        continue
    chars = list(line)
    for p in cuts(index):
        if p < len(chars):
            chars[p] = "@"
    out.append("@".join(trim(part) for part in "".join(chars).split("@")))
text = "\n".join(out)
# The export's number conversion (points become commas unless kept, semicolons
# points), then in the Excel form the cell marks become ";".
text = text.translate({ord("."): "." if keep_point else ",", ord(";"): "."})
if item == 9:
    text = text.replace("@", ";")
sys.stdout.buffer.write(text.replace("\n", "\r\n").encode("latin-1"))
