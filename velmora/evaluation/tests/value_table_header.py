#!/usr/bin/env python3
"""Header line of the trigger value-table window, from the installed
message texts: value_table_header.py <msg_usa.txt> new|refresh <system>.
Prints the header with its closing line feed and nothing else."""
import sys


def texts(path):
    out = {}
    with open(path, encoding="latin-1") as f:
        for line in f:
            if "\t" in line and not line.startswith("#"):
                key, text = line.rstrip("\n").split("\t", 1)
                out[key] = text
    return out


def main():
    t = texts(sys.argv[1])
    form, system = sys.argv[2], int(sys.argv[3])
    two = system in (1, 3)
    if form == "new":
        if two:
            line = "%5s%8s%6s%8s%6s\n" % ("", t["11.006"], "(1)[V]", t["11.005"], "(2)[V]")
        else:
            line = "%5s%11s%3s%11s%3s%14s%14s%14s\n" % (
                "", t["11.004"], "[V]", t["11.003"], "[A]", "P[W]", "Q[VAr]", "CosPhi[1]")
    else:
        if two:
            line = " " * 12 + t["11.010"] + "[V]" + " " * 7 + t["11.009"] + "[V]\n"
        else:
            line = (" " * 12 + t["11.008"] + "[V]" + " " * 7 + t["11.007"] + "[A]" + " " * 10 + "P[W]"
                    + " " * 8 + "Q[VAr]" + " " * 5 + "CosPhi[1]\n")
    sys.stdout.write(line)


main()
