#!/usr/bin/env python3
"""Expected text of the export cell table, built independently of the program.

Reads operations from standard input, one per line, fields separated by tabs:
  start <rows> <columns>      (rows 0 means 1000)
  store <row> <column> <text>
  option <0|1>                (the Excel conversion option: 1 keeps ".")
and writes the finished grid, byte for byte, to standard output.
"""
import sys


def main():
    rows = columns = 0
    cells = {}
    keep_point = False
    for raw in sys.stdin.buffer.read().decode("latin-1").split("\n"):
        if not raw:
            continue
        fields = raw.split("\t")
        if fields[0] == "start":
            rows = int(fields[1]) or 1000
            columns = int(fields[2])
            cells = {}
        elif fields[0] == "store":
            row, column = int(fields[1]), int(fields[2])
            cells[(row, column)] = fields[3] if len(fields) > 3 else ""
            rows = max(rows, row)
        elif fields[0] == "option":
            keep_point = fields[1] == "1"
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
    sys.stdout.buffer.write("".join(line + "\n" for line in lines).encode("latin-1"))


if __name__ == "__main__":
    main()
