#!/usr/bin/env python3
"""The records of a measurement's index file, one line each:

  index_records.py INDEX > records.txt

The file starts with a header whose length is its first 32-bit word (55 for
the current files); 28-byte records follow: group number, begin seconds,
begin fraction, end seconds, end fraction (units of 2^-32 s), data offset
and group length, each a little-endian 32-bit word. A line holds the group
number, begin and end in seconds with their fractions added, and the group
length: "group begin end length"."""
import struct
import sys


def main():
    data = open(sys.argv[1], "rb").read()
    (header,) = struct.unpack_from("<I", data, 0)
    for at in range(header, len(data) - 27, 28):
        group, bs, bf, es, ef, _offset, length = struct.unpack_from("<7I", data, at)
        print("%d %.9f %.9f %d" % (group, bs + bf / 2.0**32, es + ef / 2.0**32, length))


if __name__ == "__main__":
    main()
