#!/usr/bin/env python3
"""Writes the export item lists of the generator tests into a folder, one
"<scenario>.ini" each, as the item list editor stores them: the marker
section "ASCII_PROTOCOL_INI_V3" with "On", then one section per file type
with keys "Item<n>" numbered over the whole file, each value the ten-field
line "number;set;preparation;name1;name2;name3;columns;day mask;feeders;text".
Usage: export_item_lists.py <folder>"""
import os
import sys

ALL_COLUMNS = 128 | 256 | 512 | 1024  # x column and three value columns


def line(number, eval_set, prep, name, name2="", name3="", columns=ALL_COLUMNS, day_mask=-1, feeders=0):
    text = "%s %s" % (name, prep)
    return ";".join(str(f) for f in (number, eval_set, prep, name, name2, name3, columns, day_mask, feeders, text))


def rms(number, name="U1", prep="xt"):
    return line(number, "eval_rms", prep, name)


def write(folder, name, sections, marker=("On", "0")):
    """sections: list of (section name, [(item number, line)])."""
    out = ["[ASCII_PROTOCOL_INI_V3]"]
    if marker:
        out.append("%s=%s" % marker)
    for section, items in sections:
        out.append("[%s]" % section)
        for number, value in items:
            out.append("Item%d=%s" % (number, value))
    with open(os.path.join(folder, name + ".ini"), "w", encoding="latin-1", newline="\r\n") as handle:
        handle.write("\n".join(out) + "\n")


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    write(folder, "order", [("TD", [(1, rms(1, "U1")), (2, rms(2, "U2"))]), ("TL", [(3, rms(3, "U3"))])])
    # TL starts at Item4 while TD ends at Item2: the generator looks for Item3.
    write(folder, "gap", [("TD", [(1, rms(1)), (2, rms(2))]), ("TL", [(4, rms(3))])])
    write(folder, "rms_twice", [("TD", [(1, rms(1, "U1")), (2, rms(2, "U2"))])])
    write(folder, "ober_twice", [("TD", [(1, line(1, "eval_ober", "fftbar(5, 1)", "U1")),
                                         (2, line(2, "eval_ober", "fftbar(7, 0)", "U1"))])])
    write(folder, "harmonic_1", [("TD", [(1, line(1, "eval_ober", "fftbar(5, 1)", "U1"))])])
    write(folder, "harmonic_2", [("TD", [(1, line(1, "eval_ober", "fftbar(5)", "U1"))])])
    write(folder, "harmonic_3", [("TD", [(1, line(1, "eval_intharm", "fftbar(5)", "U1"))])])
    write(folder, "day_bar", [("TD", [(1, rms(1)), (2, rms(2, "U1", "day_bar")), (3, rms(3, "U2"))])])
    write(folder, "unknown_name", [("TD", [(1, rms(1, "U1")), (2, rms(2, "Unknown")), (3, rms(3, "U3"))])])
    write(folder, "many", [("TD", [(n, rms(n, "U%d" % (1 + n % 3))) for n in range(1, 106)])])
    write(folder, "empty", [])
    write(folder, "no_on", [("TD", [(1, rms(1))])], marker=("Version", "3"))
    write(folder, "flicker_failed", [("TD", [(1, rms(1)), (2, line(2, "eval_flicker", "xt", "U1"))])])
    write(folder, "refused_section", [("TD", [(1, rms(1, "U1")), (2, rms(2, "U2"))]),
                                      ("TL", [(3, rms(3, "U1")), (4, rms(4, "U2"))]),
                                      ("TSH", [(5, rms(5, "U3"))])])
    write(folder, "unknown_type", [("TD", [(1, rms(1))]), ("EN", [(2, rms(2))]), ("TSH", [(3, rms(3, "U3"))])])
    write(folder, "unknown_codes", [("TD", [(1, line(1, "eval_nonsense", "xt", "U1")),
                                            (2, line(2, "eval_rms", "digxt", "U1")),
                                            (3, line(3, "eval_event", "xt", "U1")),
                                            (4, rms(4, "U2"))])])
    write(folder, "feeders", [("M40", [(1, line(1, "eval_m40", "xt", "U1", feeders=5)),
                                       (2, line(2, "eval_m40", "xt", "U2"))])])
    write(folder, "osc", [("TRG", [(1, line(1, "eval_osc", "phasor(3)", "U2")), (2, line(2, "eval_osc", "xt", "U1"))])])
    # Names past the first 1000 characters of section names are still seen.
    others = [("Unused_section_with_a_long_name_%03d" % k, []) for k in range(60)]
    write(folder, "long_names", others + [("TD", [(1, rms(1))])])


if __name__ == "__main__":
    main()
