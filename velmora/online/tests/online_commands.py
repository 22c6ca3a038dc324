#!/usr/bin/env python3
"""The configuration commands of the online acquisitions as the recorder
expects them, built from the channel words independently of the program.

  online_commands.py rtdataon POINTS G1 G2 G3 W1 .. W8
  online_commands.py tndataon POINTS DECIMATION W1 .. W4

An empty word ("") is an unused channel; points below 1 are sent as 32.
The text goes to stdout as bytes."""
import sys


def channels(words):
    return "".join('CHSensortype%d\r\n"%s"\r\n' % (n, w) for n, w in enumerate(words, 1))


def number(key, value):
    return "%s\r\n%d\r\n" % (key, value)


def main(argv):
    kind = argv[1]
    points = int(argv[2])
    points = points if points >= 1 else 32
    if kind == "rtdataon":
        groups = [int(g) for g in argv[3:6]]
        text = "rtdataon\r\n" + channels(argv[6:14]) + number("pointstodisc", points)
        text += "DIconfig\r\n" + "".join("%d\r\n" % g for g in groups)
    else:
        text = "tndataon\r\n" + channels(argv[4:8]) + number("pointstodisc", points)
        text += number("decimfactor", int(argv[3]))
    sys.stdout.buffer.write(text.encode("latin-1"))


main(sys.argv)
