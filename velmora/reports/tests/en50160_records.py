#!/usr/bin/env python3
"""Report records for the EN 50160 kernel tests, built from the group tables as
written, with the results the kernels must give worked out here on their own.

  build DIR [CASE...]
                  writes (for every case, or those named) DIR/<case>.rec (the record's slots) and DIR/<case>.txt
                  ("def KEY VALUE..." lines of the measurement definition,
                  "expect NAME VALUE" lines, "panel SWITCH" for the events)
  headers FILE    checks the header blocks of a record dumped by the tests
                  against the group tables; prints "ok" or what differs

Record file: b"EN5R", the 9-byte file identifier, the slot count (u32), then
per slot count (i32), element size (i32), byte length (u32) and the bytes
(length 0: no array).
"""
import math
import os
import struct
import sys

TEN_MINUTE_GROUPS = [
    # name, first slot, data slots, value type, quantity code, class code
    ("TimeEN          ", 0, 1, 2, 10, 0),
    ("Header     ", 1, 3, 2, 0, 0),
    ("D       ", 13, 3, 3, 1, 0),
    ("Status_D_32 ", 16, 3, 2, 1, 0),
    ("EnRmsValues       ", 19, 3, 3, 4, 0),
    ("Status_EnRmsValues_32 ", 22, 3, 2, 4, 0),
    ("SigNoOfUpdates   ", 25, 3, 1, 10, 0),
    ("EnSigRmsValues   ", 28, 3, 1, 15, 1),
    ("EnSigMaxValues   ", 31, 3, 1, 5, 1),
    ("Pst   ", 34, 3, 3, 10, 1),
    ("Status_Pst_32 ", 37, 3, 2, 10, 1),
    ("UrmsTsh   ", 40, 3, 3, 10, 1),
    ("Status_UrmsTsh_32 ", 43, 3, 2, 10, 1),
    ("SVRmsNoOfUpdates ", 46, 3, 2, 10, 1),
    ("SVRmsValues ", 49, 3, 2, 10, 1),
    ("Status_SVRmsValues_32 ", 52, 3, 2, 10, 1),
    ("SVRmsMax ", 55, 3, 2, 5, 1),
    ("Status_SVRmsMax_32 ", 58, 3, 2, 5, 1),
    ("SVRmsMin   ", 61, 3, 2, 5, 1),
    ("Status_SVRmsMin_32 ", 64, 3, 2, 5, 1),
    ("FNoOfUpdates ", 67, 1, 1, 10, 1),
    ("Freq95  ", 68, 1, 1, 10, 1),
    ("Status_Freq95_32 ", 69, 1, 2, 10, 1),
    ("Freq100 ", 70, 1, 1, 10, 1),
    ("Status_Freq100_32 ", 71, 1, 2, 10, 1),
    ("Frequenz min-max     ", 72, 2, 3, 11, 0),
    ("Status_Frequenz min-max_32 ", 74, 2, 2, 11, 0),
    ("nullsyst     ", 76, 1, 3, 10, 2),
    ("Status_nullsyst_32 ", 77, 1, 2, 10, 2),
    ("rotsyst     ", 78, 2, 3, 10, 2),
    ("Status_rotsyst_32 ", 80, 2, 2, 10, 2),
    ("TimeloEN        ", 82, 1, 2, 10, 0),
]
HEADER = struct.Struct("<88s6H3s")
FLAG = 0x10000


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def round_half_away(x):
    return math.copysign(math.floor(abs(x) + 0.5), x)


def share(inside, counted):
    return round_half_away(100.0 * (inside / (counted / 100.0))) / 100.0


class Record:
    def __init__(self, file_id=b""):
        self.file_id = file_id
        self.slots = []  # (count, element size, bytes or None)
        self.defs = {}
        self.expect = []
        self.extra = []

    def data(self, count, size, payload):
        self.slots.append((count, size, payload))
        return len(self.slots) - 1

    def group(self, name, arrays, fmt, value_type=3, per_record=1):
        """One data slot per array (None: no array), then the header; a
        slot's element size is the bytes of its record."""
        first = len(self.slots)
        size = struct.calcsize("<" + fmt) * per_record
        for a in arrays:
            if a is None:
                self.data(0, size, None)
            else:
                self.data(len(a) // per_record, size, struct.pack("<%d%s" % (len(a), fmt), *a))
        return self.header(name, first, len(arrays), value_type)

    def header(self, name, first, count, value_type=2):
        block = HEADER.pack(name.encode(), value_type, first, 0, 1, 0, count, b"   ") + bytes(6)
        return self.data(109, 1, block)

    def times(self, n, start=0, step=600):
        return self.group("TimeEN          ", [[start + step * (i + 1) for i in range(n)]], "I", 2)

    def d(self, key, *values):
        self.defs[key] = values

    def e(self, name, value):
        self.expect.append((name, value))

    def write(self, directory, case):
        with open(os.path.join(directory, case + ".rec"), "wb") as f:
            f.write(b"EN5R" + self.file_id.ljust(9, b"\0") + struct.pack("<I", len(self.slots)))
            for count, size, payload in self.slots:
                payload = payload or b""
                f.write(struct.pack("<iiI", count, size, len(payload)) + payload)
        with open(os.path.join(directory, case + ".txt"), "w") as f:
            for key, values in self.defs.items():
                f.write("def %s %s\n" % (key, " ".join(str(v) for v in values)))
            for name, value in self.expect:
                f.write("expect %s %r\n" % (name, float(value)))
            for line in self.extra:
                f.write(line + "\n")


def voltage_limits(r, vfall100=True):
    r.d("nominalVoltage", 230)
    r.d("VFall", 90)
    r.d("Overvoltage", 110)
    if vfall100:
        r.d("VFall100", 85)
    r.d("Overvoltage100", 115)


def slow_phases():
    """Three phases of 1008 volt values and status words."""
    p0 = [230.0] * 1008
    s0 = [0x2000 if i % 7 == 0 else 0 for i in range(1008)]  # other status bits do not exclude
    for i in (5, 500, 1000):
        s0[i] |= FLAG
    for i in range(100, 150):
        p0[i] = 260.0
    p1 = [230.0] * 1008
    p1[10], p1[11] = 207.0, 253.0  # the band's ends are inside
    for i in range(20, 30):
        p1[i] = 206.9
    for i in range(30, 35):
        p1[i] = 253.1
    p2 = [230.0] * 1008
    p2[3] = float("nan")
    return [p0, p1, p2], [s0, [0] * 1008, [0] * 1008]


def slow_expect(r, phases, status, band, prefix):
    un, lo, hi = 230.0, band[0] * 230.0 / 100.0, band[1] * 230.0 / 100.0
    for c, values in enumerate(phases):
        counted = inside = 0
        for j, v in enumerate(values):
            if status is not None and status[c][j] & FLAG:
                continue
            counted += 1
            x = math.sqrt(f32(v * v))
            if lo <= x <= hi:
                inside += 1
        r.e("%s.counted%d" % (prefix, c), counted)
        r.e("%s.share%d" % (prefix, c), share(inside, counted) if counted else 0.0)


def case_slow(with_status):
    r = Record()
    voltage_limits(r)
    phases, status = slow_phases()
    r.times(1008)
    r.group("UrmsTsh   ", [[v * v for v in p] for p in phases], "f")
    if with_status:
        r.group("Status_UrmsTsh_32 ", status, "I", 2)
    slow_expect(r, phases, status if with_status else None, (90, 110), "slow")
    slow_expect(r, phases, status if with_status else None, (85, 115), "slow100")
    return r


def case_slow100_fallback():
    r = Record()
    voltage_limits(r, vfall100=False)
    p = [230.0] * 1008
    for i in range(10):
        p[i] = 200.0  # inside 85 %, outside the 90 % it falls back to
    for i in range(10, 15):
        p[i] = 260.0  # inside 115 %
    r.times(1008)
    r.group("UrmsTsh   ", [[v * v for v in p]], "f")
    slow_expect(r, [p], None, (90, 115), "slow100")
    return r


def case_slow_scaled():
    r = Record()
    voltage_limits(r)
    # Stored values are sensor volts; the channel's scale 100 turns 2.07 into 207 V.
    p = [2.30] * 10 + [2.06] * 2
    r.group("UrmsTsh   ", [[f32(v) * f32(v) for v in p]], "f")
    inside = sum(1 for v in p if 207.0 <= math.sqrt(f32(f32(v) * f32(v))) * 100.0 <= 253.0)
    r.e("slow.share0", share(inside, len(p)))
    return r


def case_rapid():
    r = Record()
    den = [[100] * 6 + [100], [7, 7, 7], [0, 0]]
    num = [[95] * 6 + [0], [5, 6, 7], [0, 0]]
    st = [[0] * 6 + [FLAG], [0, 0, 0], [0, 0]]
    r.group("SVRmsNoOfUpdates ", den, "i", 2)
    r.group("SVRmsValues ", num, "I", 2)
    r.group("Status_SVRmsValues_32 ", st, "I", 2)
    for c in range(3):
        upd = sum(d for d, s in zip(den[c], st[c]) if not s & FLAG)
        ins = sum(n for n, s in zip(num[c], st[c]) if not s & FLAG)
        r.e("rapid.updates%d" % c, upd)
        r.e("rapid.share%d" % c, share(ins, upd) if upd > 0 else 0.0)
    return r


def case_freq(with_updates):
    r = Record()
    n = 1010
    upd = [60 if with_updates else 0] * n
    f95 = [59 if i < 302 else 60 for i in range(n)]
    st95 = [FLAG if i >= 1008 else 0 for i in range(n)]
    for i in range(1008, n):
        f95[i] = 0
    f100 = [60 if with_updates else 0] * n
    r.group("FNoOfUpdates ", [upd], "H", 1)
    r.group("Freq95  ", [f95], "H", 1)
    r.group("Status_Freq95_32 ", [st95], "I", 2)
    r.group("Freq100 ", [f100], "H", 1)
    r.group("Status_Freq100_32 ", [[0] * n], "I", 2)
    u95 = sum(u for u, s in zip(upd, st95) if not s & FLAG)
    s95 = sum(f for f, s in zip(f95, st95) if not s & FLAG)
    r.e("freq95.updates", u95)
    r.e("freq95.share", share(s95, u95) if u95 else s95)
    r.e("freq100.updates", sum(upd))
    r.e("freq100.share", share(sum(f100), sum(upd)) if sum(upd) else 12.34)
    return r


def case_unbalance(a, b, limit):
    r = Record()
    if limit is not None:
        r.d("Vsymlim", limit)
    r.group("rotsyst     ", [[a], [b]], "f")
    r.group("Status_rotsyst_32 ", [[0], [0]], "I", 2)
    fa, fb = f32(a), f32(b)
    big, small = max(fa, fb), min(fa, fb)
    u = 0.0 if big == 0 else f32(math.sqrt(f32(small / big)))
    r.e("unbalance.share", 100.0 if limit is not None and 100.0 * u <= limit else 0.0)
    return r


def case_unbalance_flagged():
    r = Record()
    r.d("Vsymlim", 2)
    a = [1.0] * 10
    b = [0.0001] * 8 + [1.0, 1.0]
    sa = [0] * 10
    sb = [0] * 9 + [FLAG]
    r.group("rotsyst     ", [a, b], "f")
    r.group("Status_rotsyst_32 ", [sa, sb], "I", 2)
    r.e("unbalance.counted", 9)
    r.e("unbalance.share", share(8, 9))
    return r


def case_harmonics(file_id, limits=39):
    r = Record(file_id)
    lim = [2.0] + [1.0] * 23 + [0.0] * 15
    r.d("harmlim", *lim[:limits])
    r.d("THDlimit", 8)
    second = bool(file_id)
    records = 20
    phases = []
    for c in range(3):
        values = []
        for j in range(records):
            row = [0.0] * 39
            row[0] = 0.0004001 if (c == 1 and j % 2) else 0.0004  # order 2
            row[23] = 0.0001 if c == 2 else 0.0  # order 25: 1 % as a fraction, 0.01 % as stored
            for k in range(24, 39):
                row[k] = 1.0  # orders 26 to 40 far above their limits of 0
            values += row
        phases.append(values)
    r.group("EnRmsValues       ", phases, "f", 3, per_record=39)
    st = [[FLAG if j == 0 else 0 for j in range(records)] for _ in range(3)]
    r.group("Status_EnRmsValues_32 ", st, "I", 2)
    thd = [[64.0] * records, [64.0] * 10 + [64.01] * 10, [0.0] * records]
    r.group("D       ", thd, "f")
    r.group("Status_D_32 ", [[0] * records for _ in range(3)], "I", 2)
    factor = 100.0 if second else 1.0
    for c in range(3):
        counted = records - 1
        for k in range(24):
            if k >= limits:
                r.e("harm.share%d_%d" % (c, k), 0.0)
                continue
            inside = 0
            for j in range(1, records):
                h = factor * math.sqrt(f32(phases[c][j * 39 + k]))
                if h <= lim[k]:
                    inside += 1
            r.e("harm.share%d_%d" % (c, k), share(inside, counted))
        r.e("harm.share%d_24" % c, 0.0)
        r.e("thd.counted%d" % c, records)
        r.e("thd.share%d" % c, share(sum(1 for v in thd[c] if math.sqrt(f32(v)) <= 8.0), records))
    return r


# Channel codes to phase indexes of the two switch positions.
SWITCH_OFF = {1: 0, 27: 0, 2: 1, 28: 1, 3: 2, 29: 2, 33: 3}
SWITCH_ON = {5: 0, 30: 0, 6: 1, 31: 1, 7: 2, 32: 2, 34: 3}
KINDS = {"U": "U", "V": "U", "E": "E", "F": "E", "K": "K", "M": "K", "L": "L", "N": "L"}


def case_events(file_id, events, switch):
    """events: (id, channel code, value in volts, begin, begin fraction, end, end fraction)"""
    r = Record(file_id)
    r.times(1)
    cols = list(zip(*events))
    first = len(r.slots)
    r.data(len(events), 4, struct.pack("<%dI" % len(events), *cols[5]))
    r.data(len(events), 4, struct.pack("<%dI" % len(events), *cols[6]))
    r.data(len(events), 4, struct.pack("<%dI" % len(events), *cols[3]))
    r.data(len(events), 4, struct.pack("<%dI" % len(events), *cols[4]))
    r.data(len(events), 1, "".join(cols[0]).encode())
    r.data(len(events), 1, bytes(cols[1]))
    r.data(len(events), 4, struct.pack("<%df" % len(events), *[v * v for v in cols[2]]))
    r.data(len(events), 4, bytes(4 * len(events)))
    r.header("Ereignisse    ", first, 1)
    r.extra.append("panel %d" % switch)
    table = SWITCH_ON if switch else SWITCH_OFF
    res = {k: [0.0] * 4 for k in ("dU", "dE", "dK", "dL", "maxU")}
    res["minE"] = [1000000.0] * 4
    cnt = {k: [0] * 4 for k in "UEKL"}
    # Each event's span on its own scale (seconds, or ticks from its begin).
    spans = []
    for ident, code, volts, b, bf, e, ef in events:
        if file_id:
            spans.append((b + bf / 2.0 ** 32, e + ef / 2.0 ** 32))
        else:
            spans.append((b, b + (e - b) % 2 ** 32))
    kinds = [(KINDS.get(ev[0]), table.get(ev[1] & 0x3F)) for ev in events]
    cuts = [(p, span) for (kind, p), span in zip(kinds, spans) if kind in ("K", "L") and p is not None]

    def interrupted(p, span):
        """A dip during an interruption of its phase, of all three phases
        (index 3), or a three-phase dip while every phase is cut, is the
        interruption only."""
        over = [q for q, (b, e) in cuts if b <= span[1] and span[0] <= e]
        return p in over or 3 in over or (p == 3 and {0, 1, 2} <= set(over))

    for (ident, code, volts, b, bf, e, ef), (kind, p), span in zip(events, kinds, spans):
        if file_id:
            d = (e + ef / 2.0 ** 32) - (b + bf / 2.0 ** 32)
        else:
            d = ((e - b) % 2 ** 32) / 18.20648193
        if p is None or kind is None:
            continue
        if kind == "E" and interrupted(p, span):
            continue
        cnt[kind][p] += 1
        res["d" + kind][p] = max(res["d" + kind][p], d)
        v = math.sqrt(f32(volts * volts))
        if kind == "U":
            res["maxU"][p] = max(res["maxU"][p], v)
        if kind == "E":
            res["minE"][p] = min(res["minE"][p], v)
    for p in range(4):
        if cnt["E"][p] == 0:
            res["minE"][p] = 0.0
        for k, v in res.items():
            r.e("events.%s%d" % (k, p), v[p])
        for k, v in cnt.items():
            r.e("events.n%s%d" % (k, p), v[p])
    for j, ev in enumerate(events):
        r.e("events.code%d" % j, ev[1] & 0x3F)
    return r


EVENTS_1G = [
    ("U", 0x41, 250.0, 1000, 0, 1182, 0),
    ("V", 0x82, 260.0, 5000, 0, 5091, 0),
    ("E", 3, 100.0, 0, 0, 10, 0),
    ("F", 29, 120.0, 0, 0, 400, 0),
    ("K", 33, 5.0, 0, 0, 2000, 0),
    ("M", 1, 2.0, 4294967200, 0, 100, 0),  # the tick counter wrapped during the event
    ("L", 27, 1.0, 0, 0, 30, 0),
    ("N", 28, 1.0, 0, 0, 20, 0),
    ("X", 1, 1.0, 0, 0, 20, 0),
    ("U", 5, 300.0, 0, 0, 20, 0),
    ("U", 30, 280.0, 0, 0, 40, 0),
    ("E", 34, 90.0, 0, 0, 40, 0),
    ("U", 4, 400.0, 0, 0, 40, 0),
]
EVENTS_2G = [
    ("U", 1, 250.0, 100, 2 ** 31, 100, int(0.6 * 2 ** 32), ),
    ("K", 2, 1.0, 200, 0, 202, 0),
]


def case_header_param():
    r = Record()
    r.times(1)
    first = len(r.slots)
    texts = [b"U_L1 V 1 2.5".ljust(128, b" ") + b" 9", b"U_L2 V 1 3.0".ljust(128, b" ") + b" 1", None]
    for t in texts:
        r.data(0, 128, None) if t is None else r.data(1, 130, t)
    for _ in range(6):
        r.data(1, 4, bytes(4))
    gains = [4.0, 2.0, None]
    for g in gains:
        r.data(0, 4, None) if g is None else r.data(1, 4, struct.pack("<f", g))
    r.header("Header     ", first, 3)
    r.e("scale0", 2.5 * 4.0)
    r.e("scale2", 1.0)
    return r


def case_tally_slow():
    """Phase 0 above Un with two equal maxima, phase 1 below Un."""
    r = Record()
    voltage_limits(r)
    n = 1008
    p0 = [240.0] * n
    p0[100] = p0[200] = 250.0
    p0[300] = 235.0
    p1 = [220.0] * n
    p1[400] = 200.0
    p2 = [230.0] * n
    s2 = [FLAG if j < 1000 else 0 for j in range(n)]
    r.times(n)
    r.group("UrmsTsh   ", [[v * v for v in p] for p in (p0, p1, p2)], "f")
    r.group("Status_UrmsTsh_32 ", [[0] * n, [0] * n, s2], "I", 2)
    return r


def case_tally_slow_above():
    """41 values 231..271 V, all above Un and inside a 90/120 % band."""
    r = Record()
    r.d("nominalVoltage", 230)
    r.d("VFall", 90)
    r.d("Overvoltage", 120)
    values = [231.0 + k for k in range(41)]
    r.times(41)
    r.group("UrmsTsh   ", [[v * v for v in values]], "f")
    return r


def case_tally_harmonics():
    r = Record(b"EN2K")
    n = 100
    phases = []
    for c in range(3):
        values = []
        for j in range(n):
            row = [0.0] * 39
            row[3] = 0.0009  # order 5: 3 %
            if j == 50 or j == 70:
                row[3] = 0.0025  # 5 %, twice: the first keeps the time
            if j == 60:
                row[3] = 0.0081  # 9 %, flagged
            values += row
        phases.append(values)
    r.times(n)
    r.group("D       ", [[0.0016] * n] * 3, "f")
    r.group("Status_D_32 ", [[FLAG if j == 60 else 0 for j in range(n)]] * 3, "I", 2)
    r.group("EnRmsValues       ", phases, "f", 3, per_record=39)
    r.group("Status_EnRmsValues_32 ", [[0] * n] * 3, "I", 2)
    return r


def case_tally_unbalance():
    r = Record()
    n = 20
    r.times(n)
    a = [1.0] * n
    b = [(u / 100.0) ** 2 for u in range(1, n + 1)]
    r.group("rotsyst     ", [a, b], "f")
    r.group("Status_rotsyst_32 ", [[0] * n, [FLAG if j == 19 else 0 for j in range(n)]], "I", 2)
    return r


def case_tally_frequency(option):
    r = Record()
    r.d("nominalFreq", 50)
    r.d("Freqlimplus", 4)
    r.d("Freqlimminus", 6)
    r.d("Freqlim95plus", 1)
    r.d("Freqlim95minus", 1)
    if option is not None:
        r.d("FreqOption95", option)
    n = 101
    high = []
    low = []
    for j in range(n):
        high += [1000 + j, 50.0 + 0.01 * j]
        low += [2000 + j, 49.99 - 0.01 * j]
    high += [0, 60.0]   # no stamp: ignored
    low += [-5, 40.0]   # negative stamp: ignored
    first = len(r.slots)
    r.data(n + 1, 8, struct.pack("<" + "if" * (n + 1), *high))
    r.data(n + 1, 8, struct.pack("<" + "if" * (n + 1), *low))
    r.header("Frequenz min-max     ", first, 2, 3)
    r.group("Status_Frequenz min-max_32 ", [[0] * (n + 1)] * 2, "I", 2)
    r.group("FNoOfUpdates ", [[60] * (n + 1)], "H", 1)
    r.group("Status_Freq95_32 ", [[0] * n + [FLAG]], "I", 2)
    return r


def case_flicker(n=1008, pst=None, flags=(), missing=(), start=0, phases=3, empty_phase=None):
    """Pst of 1.0 (or the given lists) on a 10-minute grid from `start`;
    records whose index is in `missing` are left out (a gap in the stamps)."""
    r = Record()
    r.d("Plt", 1)
    keep = [j for j in range(n) if j not in missing]
    r.group("TimeEN          ", [[start + 600 * (j + 1) for j in keep]], "I", 2)
    arrays, status = [], []
    for c in range(phases):
        values = pst[c] if pst else [1.0] * n
        arrays.append(None if c == empty_phase else [values[j] for j in keep])
        status.append([FLAG if (c, j) in flags else 0 for j in keep])
    r.group("Pst   ", arrays, "f")
    r.group("Status_Pst_32 ", status, "I", 2)
    return r


# Result pages: records whose displays a person can check by hand.
def case_page_slow(file_id=b""):
    """Phase 0: a minimum of 200 V at stamp 364, a maximum of 240 V; phase 1:
    260 V once; phase 2: 250 V at stamp 0. 10000 values each, so that one
    value outside the band leaves 99.99 %."""
    r = Record(file_id)
    r.d("nominalVoltage", 230)
    r.d("VFall", 90)
    r.d("Overvoltage", 110)
    r.d("MeasPeriodStart", 1704067200)
    r.d("MeasureVersion", 2)
    n = 10000
    stamps = [600 * j for j in range(n)]
    stamps[0] = 364 if not file_id else 1704067200 + 3600
    stamps[1] = 0
    p = [[230.0] * n for _ in range(3)]
    p[0][0], p[0][2] = 200.0, 240.0
    p[1][3] = 260.0
    p[2][1] = 250.0
    r.group("TimeEN          ", [stamps], "I", 2)
    r.group("UrmsTsh   ", [[v * v for v in ph] for ph in p], "f")
    for c, ph in enumerate(p):
        inside = sum(1 for v in ph if 207.0 <= v <= 253.0)
        r.e("slow.share%d" % c, share(inside, n))
    return r


def case_page_rapid():
    r = Record()
    r.d("nominalVoltage", 230)
    r.d("FastVtranslim", 5)
    den = [[10000], [10000], [10000]]
    num = [[9500], [9499], [10000]]
    r.group("SVRmsNoOfUpdates ", den, "i", 2)
    r.group("SVRmsValues ", num, "I", 2)
    r.group("Status_SVRmsValues_32 ", [[0], [0], [0]], "I", 2)
    return r


def case_page_frequency(option):
    r = Record()
    r.d("nominalFreq", 50)
    r.d("Freqlimplus", 4)
    r.d("Freqlimminus", 6)
    r.d("Freqlim95plus", 1)
    r.d("Freqlim95minus", 1)
    r.d("MeasPeriodStart", 1704067200)
    r.d("MeasureVersion", 2)
    if option is not None:
        r.d("FreqOption95", option)
    n = 10
    first = len(r.slots)
    high = []
    low = []
    for j in range(n):
        high += [1000 + j, 50.123 if j == 4 else 50.05]
        low += [2000 + j, 49.3 if j == 6 else 49.95]
    r.data(n, 8, struct.pack("<" + "if" * n, *high))
    r.data(n, 8, struct.pack("<" + "if" * n, *low))
    r.header("Frequenz min-max     ", first, 2, 3)
    r.group("Status_Frequenz min-max_32 ", [[0] * n] * 2, "I", 2)
    r.group("FNoOfUpdates ", [[100] * n], "H", 1)
    r.group("Freq95  ", [[99] * n], "H", 1)
    r.group("Status_Freq95_32 ", [[0] * n], "I", 2)
    r.group("Freq100 ", [[100] * n], "H", 1)
    r.group("Status_Freq100_32 ", [[0] * n], "I", 2)
    r.e("freq95.share", share(99 * n, 100 * n))
    return r


def case_page_unbalance():
    """Unbalance of 1 % but once 3 %: the maximum lies above Vsymlim 2."""
    r = Record()
    r.d("Vsymlim", 2)
    r.d("MeasPeriodStart", 1704067200)
    n = 40
    u = [0.01] * n
    u[7] = 0.03
    r.times(n)
    r.group("rotsyst     ", [[1.0] * n, [x * x for x in u]], "f")
    r.group("Status_rotsyst_32 ", [[0] * n, [0] * n], "I", 2)
    return r


def case_page_flicker_none():
    """A Pst group whose phases hold no values."""
    r = Record()
    r.d("Plt", 1)
    r.group("TimeEN          ", [[600 * (j + 1) for j in range(24)]], "I", 2)
    r.group("Pst   ", [None, None, None], "f")
    r.group("Status_Pst_32 ", [[0] * 24] * 3, "I", 2)
    return r


def case_page_events(definition, events):
    """Second-generation events (exact durations) on the phase indexes of switch 0."""
    r = case_events(b"EN2K", events, 0)
    r.expect = []
    for key, value in definition:
        r.d(key, value)
    return r


def event_at(ident, code, volts, seconds, start=1000):
    whole = int(seconds)
    fraction = int(round((seconds - whole) * 2 ** 32))
    return (ident, code, volts, start, 0, start + whole, fraction)


# Monday's supply of the report a customer got: a 124 V dip on L1 and on
# the three-phase index, a 300-ms interruption of all three phases during
# which the dip trigger fired on every phase and on the three-phase index,
# a 200 V dip on L2 after it, and a dip on L3 that overlaps an interruption
# of L3 alone.
EVENTS_INTERRUPTED = [
    event_at("E", 1, 124.0, 0.12, start=10),
    event_at("E", 33, 124.0, 0.12, start=10),
    event_at("K", 1, 0.0, 0.3, start=20),
    event_at("K", 2, 0.0, 0.3, start=20),
    event_at("K", 3, 0.0, 0.3, start=20),
    event_at("K", 33, 0.0, 0.3, start=20),
    ("E", 1, 0.0, 19, int(0.99 * 2 ** 32), 20, int(0.31 * 2 ** 32)),
    ("F", 2, 0.0, 19, int(0.99 * 2 ** 32), 20, int(0.31 * 2 ** 32)),
    ("E", 3, 0.0, 19, int(0.99 * 2 ** 32), 20, int(0.31 * 2 ** 32)),
    ("E", 33, 0.0, 19, int(0.99 * 2 ** 32), 20, int(0.31 * 2 ** 32)),
    event_at("E", 2, 200.0, 0.05, start=30),
    event_at("L", 3, 0.0, 200.0, start=40),
    event_at("E", 3, 10.0, 200.5, start=39),
]

EVENT_DEFINITION = [("nominalVoltage", 230), ("Overvoltage", 110), ("VFall", 90), ("VInterruption", 5),
                    ("ShortVintrlim", 180)]


def case_page_harmonics():
    """First-generation harmonics of 10000 records: order 5 at 3 %, above its
    limit of 6 % in 0, 501 and 500 records of the three phases."""
    r = Record(b"")
    lim = [2.0] * 39
    lim[3] = 6.0
    r.d("harmlim", *lim)
    r.d("THDlimit", 8)
    r.d("MeasPeriodStart", 1704067200)
    r.d("MeasureVersion", 2)
    n = 10000
    above = [0, 501, 500]
    stamps = [364 + 600 * j for j in range(n)]
    phases = []
    for c in range(3):
        row = [0.0] * 39
        row[3] = 9.0
        values = row * n
        for j in range(above[c]):
            values[(n - 1 - j) * 39 + 3] = 49.0
        phases.append(values)
    r.group("TimeEN          ", [stamps], "I", 2)
    r.group("EnRmsValues       ", phases, "f", 3, per_record=39)
    r.group("D       ", [[16.0] * n] * 3, "f")
    for c in range(3):
        r.e("h05.share%d" % c, share(n - above[c], n))
    return r


def build(directory, wanted):
    cases = {
        "slow": lambda: case_slow(True),
        "slow_nostatus": lambda: case_slow(False),
        "slow100_fallback": lambda: case_slow100_fallback(),
        "slow_scaled": lambda: case_slow_scaled(),
        "rapid": lambda: case_rapid(),
        "freq": lambda: case_freq(True),
        "freq_noupdates": lambda: case_freq(False),
        "unbalance_4_1": lambda: case_unbalance(4.0, 1.0, 50.0),
        "unbalance_1_4": lambda: case_unbalance(1.0, 4.0, 49.99),
        "unbalance_0004": lambda: case_unbalance(1.0, 0.0004, 2.0),
        "unbalance_0004001": lambda: case_unbalance(0.0004001, 1.0, 2.0),
        "unbalance_zero": lambda: case_unbalance(0.0, 0.0, 0.0),
        "unbalance_nolimit": lambda: case_unbalance(4.0, 1.0, None),
        "unbalance_flagged": lambda: case_unbalance_flagged(),
        "harm_second": lambda: case_harmonics(b"EN2K"),
        "harm_first": lambda: case_harmonics(b""),
        "harm_short": lambda: case_harmonics(b"EN2K", 20),
        "events_off": lambda: case_events(b"", EVENTS_1G, 0),
        "events_on": lambda: case_events(b"", EVENTS_1G, 1),
        "events_second": lambda: case_events(b"EN2K", EVENTS_2G, 0),
        "events_interrupted": lambda: case_events(b"EN2K", EVENTS_INTERRUPTED, 0),
        "header_param": lambda: case_header_param(),
        "tally_slow": lambda: case_tally_slow(),
        "tally_slow_above": lambda: case_tally_slow_above(),
        "tally_harmonics": lambda: case_tally_harmonics(),
        "tally_unbalance": lambda: case_tally_unbalance(),
        "tally_frequency_0": lambda: case_tally_frequency(0),
        "tally_frequency_1": lambda: case_tally_frequency(1),
        "tally_frequency_2": lambda: case_tally_frequency(2),
        "flicker_week": lambda: case_flicker(),
        "flicker_one_high": lambda: case_flicker(24, pst=[[1.0] * 11 + [2.0] + [1.0] * 12] * 3),
        "flicker_flagged": lambda: case_flicker(flags={(0, 30)}),
        "flicker_gap": lambda: case_flicker(missing={30}),
        "flicker_aligned": lambda: case_flicker(start=7200 * 10 + 600 * 4 - 600),
        "flicker_phase_missing": lambda: case_flicker(empty_phase=2),
        "flicker_too_short": lambda: case_flicker(11),
        "page_slow": lambda: case_page_slow(),
        "page_slow_2g": lambda: case_page_slow(b"EN2K"),
        "page_rapid": lambda: case_page_rapid(),
        "page_frequency": lambda: case_page_frequency(None),
        "page_frequency_1": lambda: case_page_frequency(1),
        "page_frequency_2": lambda: case_page_frequency(2),
        "page_unbalance": lambda: case_page_unbalance(),
        "page_flicker_none": lambda: case_page_flicker_none(),
        "page_events": lambda: case_page_events(
            EVENT_DEFINITION, [event_at("U", 1, 250.0, 0.5), event_at("E", 2, 100.0, 12.5)]),
        "page_events_thresholds": lambda: case_page_events(
            EVENT_DEFINITION + [("SwellThreshold", 115), ("DipThreshold", 80)], [event_at("U", 1, 250.0, 0.5)]),
        "page_events_many": lambda: case_page_events(EVENT_DEFINITION, [event_at("K", 3, 1.0, 0.1)] * 100000),
        # A swell on the three phases as the download keeps it: one event per
        # phase and the three-phase event (code 33) merged from them.
        "page_events_three_phase": lambda: case_page_events(
            EVENT_DEFINITION, [event_at("U", 1, 270.0, 0.09), event_at("U", 2, 271.0, 0.09),
                               event_at("U", 3, 272.0, 0.08), event_at("V", 33, 272.0, 0.1)]),
        "page_harmonics": lambda: case_page_harmonics(),
    }
    for name in wanted or cases:
        cases[name]().write(directory, name)


def check_headers(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data[:4] == b"EN5R", "not a record file"
    count = struct.unpack_from("<I", data, 13)[0]
    pos = 17
    slots = []
    for _ in range(count):
        n, size, length = struct.unpack_from("<iiI", data, pos)
        pos += 12
        slots.append((n, size, data[pos:pos + length]))
        pos += length
    problems = []
    base = 83 if count == 137 else 0
    expected = []
    if count in (115, 137):
        expected += [(83 + i, g[0], g[1], g[2], g[3], g[4], g[5]) for i, g in enumerate(TEN_MINUTE_GROUPS)]
    if count in (22, 137):
        v = 115 if count == 137 else 0
        expected += [(v + 20, "HeaderCUT ", v, 3, 2, 0, 0), (v + 21, "Ereignisse    ", v + 12, 1, 2, 0, 0)]
    del base
    for slot, name, first, nslots, vtype, qty, cls in expected:
        n, size, block = slots[slot]
        if (n, size, len(block)) != (109, 1, 109):
            problems.append("slot %d: count %d, size %d, %d bytes" % (slot, n, size, len(block)))
            continue
        fields = HEADER.unpack(block[:103])
        want = (name.encode().ljust(88, b"\0"), vtype, first, qty, 1, cls, nslots, b"   ")
        if fields != want:
            problems.append("slot %d: %r, want %r" % (slot, fields, want))
        if block[103:] != bytes(6):
            problems.append("slot %d: tail not zero" % slot)
    print("ok %d headers" % len(expected) if not problems else "\n".join(problems))


def main():
    if sys.argv[1] == "build":
        build(sys.argv[2], sys.argv[3:])
    elif sys.argv[1] == "headers":
        check_headers(sys.argv[2])
    else:
        sys.exit("unknown command " + sys.argv[1])


if __name__ == "__main__":
    main()
