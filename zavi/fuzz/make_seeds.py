#!/usr/bin/env python3
"""Writes the seed corpora of the daemon's fuzz targets from the wire format
(big-endian words, as a client sends them). Run it again after a change
of the protocol: python3 zavi/fuzz/make_seeds.py"""
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))

CMD = dict(interconnection=0, capability=1, trigger=2, read_data=3, read_trigger=4, read_event=5,
           read_event_hold=6, read_capability=7, status=8, release=9, write_config=10,
           read_config=11, write_tn_config=12, read_tn_config=13, dump=14, write_sys_config=15,
           read_sys_config=16, manual=17)
ACC_FIRST, ACC_NEWEST, ACC_NEXT, ACC_ID, ACC_TIME = 1, 2, 3, 4, 0
CAP_RMS_200MS, CAP_RMS_3S, CAP_MAX, CAP_CLASSIFY, CAP_FREQUENCY_200MS, CAP_MAX_LINK = 3, 4, 102, 103, 127, 133
STATF_PERSIST = 0x100


def words(*values):
    return b"".join(struct.pack(">i" if v < 0 else ">I", v) for v in values)


def cmd(name, *fields):
    return words(CMD[name]) + b"".join(fields)


def cap(ch, code, flags=0, sub0=0, sub1=0, free_start=0, free_interval=0, bufsize=10, buftime=0):
    return cmd("capability", words(ch, code, flags, sub0, sub1, free_start, free_interval, bufsize, buftime))


def trigger(kind, ch, bufid, data, action=0, flags=0, sub0=0, sub1=0):
    spec = words(kind, ch, bufid, action, flags, sub0, sub1) + words(0, 0) + words(0, 0) + words(len(data))
    return cmd("trigger", spec, data)


def interconnection():
    offsets = struct.pack(">4d", 0, 0, 0, 0)
    matrix = struct.pack(">16d", *[1.0 if r == c else 0.0 for r in range(4) for c in range(4)])
    return cmd("interconnection", words(1), b"f\0", b"0\0", words(4), offsets, matrix)


requests = {
    "status": cmd("status"),
    "interconnection": interconnection() + cmd("status"),
    "capability_read_release": cap(0, CAP_RMS_200MS) + cmd("read_capability", words(ACC_FIRST))
    + cmd("read_data", words(1, ACC_NEWEST, 1)) + cmd("read_data", words(1, ACC_TIME, 1, 0, 5))
    + cmd("release", words(1)) + cmd("status"),
    "statistics_dump": cap(1, CAP_RMS_200MS, bufsize=1) + cap(1, CAP_MAX, STATF_PERSIST, free_interval=600, bufsize=6)
    + cap(1, CAP_CLASSIFY, STATF_PERSIST, sub0=0, sub1=0x3f800000, free_interval=600, bufsize=10)
    + cmd("dump", b"EN50160!") + cmd("status"),
    "frequency_3s": cap(0, CAP_FREQUENCY_200MS) + cap(0, CAP_RMS_3S, bufsize=5)
    + cmd("read_capability", words(ACC_FIRST)) + cmd("read_capability", words(ACC_NEXT)),
    "level_trigger": cap(0, CAP_RMS_200MS) + trigger(1, 0, 1, bytes(28)) + cmd("read_trigger", words(ACC_FIRST))
    + cmd("read_event", words(ACC_FIRST)) + cmd("release", words(2)),
    "manual_trigger": trigger(10, 0, 0, bytes(8)) + cmd("manual", words(1)) + cmd("read_event_hold", words(ACC_FIRST))
    + cmd("read_event", words(ACC_ID, 2)),
    "compound_trigger": cap(0, CAP_RMS_200MS) + trigger(1, 0, 1, bytes(28)) + trigger(1, 0, 1, bytes(28))
    + trigger(6, 0, 0, bytes(8) + words(2, 3, 1)),
    "dsi_trigger": cap(0, CAP_RMS_200MS) + trigger(0, 0, 1, bytes(40)),
    # The other types with their data sizes: signal form, phase, slew rate,
    # time stamp, signal-form change, transient (on its own capability).
    "typed_triggers": cap(0, CAP_RMS_200MS) + trigger(2, 0, 1, bytes(16)) + trigger(3, 0, 1, bytes(16))
    + trigger(4, 0, 1, bytes(16)) + trigger(5, 0, 1, bytes(16)) + trigger(7, 0, 1, bytes(16))
    + cmd("read_trigger", words(ACC_FIRST)) + cmd("read_trigger", words(ACC_NEXT)),
    "transient_trigger": trigger(9, 0, 0, bytes(24)) + cmd("read_tn_config"),
    "configs": cmd("read_config") + cmd("write_config", words(0, 2, 0, 0, 230, 0)) + cmd("read_tn_config")
    + cmd("write_tn_config", words(0) + struct.pack(">8d", 0, 0, 0, 0, 1, 1, 1, 1))
    + cmd("read_sys_config") + cmd("write_sys_config", words(0)),
    "bad_index": words(18) + cmd("status"),
    "half_index": b"\x08\x00",
}

out = os.path.join(here, "corpus", "daemon_request_fuzzer")
os.makedirs(out, exist_ok=True)
for name, data in requests.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)

# The dump seeds come from a real dump: run the request target on the
# "statistics_dump" seed with PQ_ROOT set to an empty folder, then
#   make_seeds.py <that folder>/data/cv2zavi_dump
# Each seed is a 16-bit little-endian length of "dump.lst", the index, then
# "dump.dat".
if len(sys.argv) > 1:
    with open(os.path.join(sys.argv[1], "dump.lst"), "rb") as f:
        index = f.read()
    with open(os.path.join(sys.argv[1], "dump.dat"), "rb") as f:
        records = f.read()
    out = os.path.join(here, "corpus", "dump_restore_fuzzer")
    os.makedirs(out, exist_ok=True)
    second = struct.unpack_from("<I", index, 20)[0] if len(index) >= 24 else len(records)
    seeds = {
        "two_records": index + records,
        "first_record": index[:12] + records[:second],
        "second_record": index[12:24] + records,
        "empty": b"",
    }
    for name, data in seeds.items():
        lst_size = {"two_records": len(index), "first_record": 12, "second_record": 12, "empty": 0}[name]
        with open(os.path.join(out, name), "wb") as f:
            f.write(struct.pack("<H", lst_size) + data)
