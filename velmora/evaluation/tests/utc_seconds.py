#!/usr/bin/env python3
"""Seconds since 1900 (UTC) of "d.m.y h:m:s" arguments, one per line:
the independent conversion the panel's preset spans are checked against."""
import calendar
import sys

OFFSET_1900 = 2208988800  # seconds from 1900-01-01 to 1970-01-01
for text in sys.argv[1:]:
    date, clock = text.split()
    day, month, year = map(int, date.split("."))
    hour, minute, second = map(int, clock.split(":"))
    print(calendar.timegm((year, month, day, hour, minute, second)) + OFFSET_1900)
