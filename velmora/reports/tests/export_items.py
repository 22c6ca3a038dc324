#!/usr/bin/env python3
"""Builds the export runs' protocol objects and checks what the runs wrote.

  export_items.py build <scenario> <item file>
      writes the scenario's items, one record per line (tab-separated):
        processed <n>
        item <number> <kind> <file type> <column mask> <begin> <end> <name> <title> <x axis> <y axis>
        buffer <index> <element kind> <name> <values, comma-separated> <status words or empty>
  export_items.py cells <csv file>
      prints every non-empty cell of the data file as "row<TAB>column<TAB>text",
      read with Python's csv module (delimiter ";").

Times are seconds since 1900-01-01 00:00:00 UTC.
"""
import calendar
import csv
import sys

EPOCH_1900 = 2208988800


def seconds_1900(year, month, day, hour=0, minute=0, second=0):
    return calendar.timegm((year, month, day, hour, minute, second)) + EPOCH_1900


def item(number, kind, columns, values, *, file_type=12, name="2Urms avg 1N Abgang 1", title="RMS values",
         x="Time [s]", y="Voltage [V]", begin=None, times=None, names=None, status=None, element=3):
    """An item of a time column and len(values) value columns; columns is the
    number of value columns selected (all by default)."""
    begin = seconds_1900(2024, 2, 1) if begin is None else begin
    n = len(values[0])
    times = [float(k) for k in range(n)] if times is None else times
    mask = 1 | sum(1 << (j + 1) for j in range(columns))
    end = begin + (times[-1] if times else 0)
    lines = [["item", number, kind, file_type, mask, repr(float(begin)), repr(float(end)), name, title, x, y]]
    lines.append(["buffer", 0, 4, "", ",".join(repr(t) for t in times), ""])
    for j, column in enumerate(values):
        words = status[j] if status and j < len(status) and status[j] is not None else None
        lines.append(["buffer", j + 1, element, (names or ["L%d" % (j + 1)] * 9)[j],
                      ",".join(repr(v) for v in column), ",".join(str(w) for w in words) if words else ""])
    return lines


def scenario(name):
    """(processed items, records) of a named scenario."""
    if name == "two_items":  # one value column each, 10 and 20 values
        return 2, item(1, 1, 1, [[230.0 + k for k in range(10)]]) + item(2, 3, 1, [[1.5] * 20])
    if name == "thousand":
        return 1, item(1, 1, 1, [[float(k % 7) for k in range(1000)]])
    if name == "three_wide":  # a time and two value columns each
        return 3, sum((item(i, 1, 2, [[1.0] * 4, [2.0] * 4]) for i in (1, 2, 3)), [])
    if name == "flagged":
        return 2, (item(1, 1, 2, [[230.0, 231.0, 232.0], [1.0, 2.0, 3.0]],
                        status=[[0, 0x10000, 0], [0, 0, 0x10001]]) +
                   item(2, 1, 1, [[5.0, 6.0]]))
    if name == "times":  # kind 17 clock times and a 1.25 s offset
        begin = seconds_1900(2024, 2, 1)
        return 2, (item(1, 17, 1, [[1.0, 2.0]], times=[float(begin + 3600), float(begin + 7200)]) +
                   item(2, 1, 1, [[1.0, 2.0]], times=[1.25, 2.5]))
    if name == "ascii":  # two items: 3 rows of two value columns, then 2 rows of one
        return 2, (item(1, 1, 2, [[230.0, 231.5, 229.25], [10.0, 11.0, 12.0]], title="First item") +
                   item(2, 1, 1, [[49.75, 50.25]], title="Second item"))
    if name == "missing":  # position 2 has no item
        return 3, item(1, 1, 1, [[1.0]]) + item(3, 1, 1, [[2.0]])
    raise SystemExit("unknown scenario " + name)


def build(name, path):
    processed, records = scenario(name)
    with open(path, "w", encoding="utf-8") as out:
        out.write("processed\t%d\n" % processed)
        for record in records:
            out.write("\t".join(str(field) for field in record) + "\n")


def cells(path):
    with open(path, newline="", encoding="latin-1") as f:
        for r, row in enumerate(csv.reader(f, delimiter=";"), start=1):
            for c, text in enumerate(row, start=1):
                if text:
                    print("%d\t%d\t%s" % (r, c, text))


if __name__ == "__main__":
    if sys.argv[1] == "build":
        build(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "cells":
        cells(sys.argv[2])
