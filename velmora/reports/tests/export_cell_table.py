#!/usr/bin/env python3
"""Expected text of the export cell table, built independently of the program.

Usage: export_cell_table.py <operations file> <output folder>

The operations file holds cases, one operation per line, fields separated by tabs:
  case <name>                 (begins a case; its text goes to <output folder>/<name>.txt)
  option <0|1>                (the Excel conversion option: 1 keeps ".")
  start <rows> <columns>      (rows 0 means 1000)
  store <row> <column> <text>
Each case's finished grid is written byte for byte.
"""
import os
import sys


def finished(rows, columns, cells, keep_point):
    lines = []
    for row in range(1, rows + 1):
        texts = [cells.get((row, column), "") for column in range(1, columns + 1)]
        # A cell's own "@" separates cells as well.
        pieces = "@".join(texts).split("@")
        while pieces and pieces[-1] == "":
            pieces.pop()
        converted = []
        for piece in pieces:
            piece = piece.replace(";", "\0")
            if not keep_point:
                piece = piece.replace(".", ",")
            converted.append(piece.replace("\0", "."))
        lines.append(";".join(converted))
    return "".join(line + "\n" for line in lines)


def main():
    operations, folder = sys.argv[1], sys.argv[2]
    name = None
    rows = columns = 0
    cells = {}
    keep_point = False

    def flush():
        if name is not None:
            with open(os.path.join(folder, name + ".txt"), "wb") as out:
                out.write(finished(rows, columns, cells, keep_point).encode("latin-1"))

    with open(operations, "rb") as f:
        text = f.read().decode("latin-1")
    for raw in text.split("\n"):
        if not raw:
            continue
        fields = raw.split("\t")
        if fields[0] == "case":
            flush()
            name, rows, columns, cells, keep_point = fields[1], 0, 0, {}, False
        elif fields[0] == "start":
            rows = int(fields[1]) or 1000
            columns = int(fields[2])
            cells = {}
        elif fields[0] == "store":
            row, column = int(fields[1]), int(fields[2])
            cells[(row, column)] = fields[3] if len(fields) > 3 else ""
            rows = max(rows, row)
        elif fields[0] == "option":
            keep_point = fields[1] == "1"
    flush()


if __name__ == "__main__":
    main()
