#!/usr/bin/env python3
"""Prints, for each argument (seconds since 1900-01-01 00:00 UTC, taken
modulo 2**32 as unsigned whole seconds plus their fraction), one line
"DD.MM.YYYY|HH:MM:SS|ffffff" in GMT.
Usage: readout_times.py <seconds> ...
"""
import datetime
import math
import sys

EPOCH_1900 = datetime.datetime(1900, 1, 1, tzinfo=datetime.timezone.utc)


def main():
    for arg in sys.argv[1:]:
        seconds = float(arg)
        whole = math.floor(seconds)
        fraction = seconds - whole
        t = EPOCH_1900 + datetime.timedelta(seconds=whole % 2**32)
        print("%s|%s|%06d" % (t.strftime("%d.%m.%Y"), t.strftime("%H:%M:%S"), round(fraction * 1e6)))


if __name__ == "__main__":
    main()
