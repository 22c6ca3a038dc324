#!/usr/bin/env python3
"""What the data loader delivers for the weekly EN 50160 preparation tests, and
the record, period display and overview chart the preparation must make of it,
worked out here from the lists, group tables and chart rules as written.

  build DIR [CASE...]
      DIR/<case>.k0, DIR/<case>.k4: the 10-minute and the event load (absent:
      the file gives nothing); DIR/<case>.txt: the case's lines:
        def KEY VALUE...     measurement definition
        set NAME VALUE       system, kind, check (the ISVRmsNoOfUpdates
                             check's answer), offset (UNC_TIME_OFFS),
                             plt (program.ini PltAveraging)
        expect NAME VALUE    slots, title, begin, end, stamp0, green.R, red.R
        text ROW             rows carrying " < 80%"
        show CONTROL TEXT    the period display's texts
        channels KIND N...   the channel numbers the load must ask for

Load file: b"EN5L", the 9-byte identifier, the record count (u32), the name
count (u32), then per name its length (u16), the name, the array's byte
length (u32) and its bytes.
"""
import datetime
import math
import os
import struct
import sys

VOLTAGE_NAMES = (
    "Sensor_Id Sensor_Id Sensor_Id ac_offset ac_offset ac_offset dc_offset dc_offset dc_offset gain gain gain "
    "time D D D Status_D_32 Status_D_32 Status_D_32 EnRmsValues EnRmsValues EnRmsValues "
    "Status_EnRmsValues_32 Status_EnRmsValues_32 Status_EnRmsValues_32 SigNoOfUpdates SigNoOfUpdates "
    "SigNoOfUpdates EnSigRmsValues EnSigRmsValues EnSigRmsValues EnSigMaxValues EnSigMaxValues EnSigMaxValues "
    "Pst Pst Pst Status_Pst_32 Status_Pst_32 Status_Pst_32 UrmsTsh UrmsTsh UrmsTsh Status_UrmsTsh_32 "
    "Status_UrmsTsh_32 Status_UrmsTsh_32 SVRmsNoOfUpdates SVRmsNoOfUpdates SVRmsNoOfUpdates SVRmsValues "
    "SVRmsValues SVRmsValues Status_SVRmsValues_32 Status_SVRmsValues_32 Status_SVRmsValues_32 SVRmsMax "
    "SVRmsMax SVRmsMax Status_SVRmsMax_32 Status_SVRmsMax_32 Status_SVRmsMax_32 SVRmsMin SVRmsMin SVRmsMin "
    "Status_SVRmsMin_32 Status_SVRmsMin_32 Status_SVRmsMin_32 FNoOfUpdates Freq95 Status_Freq95_32 Freq100 "
    "Status_Freq100_32 maxf minf Status_maxf_32 Status_minf_32 nullsyst Status_nullsyst_32 rotsyst1 rotsyst2 "
    "Status_rotsyst1_32 Status_rotsyst2_32 timelo"
).split()
EVENT_NAMES = ("Sensor_Id Sensor_Id Sensor_Id ac_offset ac_offset ac_offset dc_offset dc_offset dc_offset "
               "gain gain gain time timelo begintime begintimelw eventid channelnr eventvalue eventstatus32").split()
CURRENT = {
    "D": "ID", "Status_D_32": "Status_ID_32", "EnRmsValues": "IEnRmsValues",
    "Status_EnRmsValues_32": "Status_IEnRmsValues_32", "EnSigRmsValues": "IEnSigRmsValues",
    "EnSigMaxValues": "IEnSigMaxValues", "Pst": "IPst", "Status_Pst_32": "Status_IPst_32", "UrmsTsh": "IrmsTsh",
    "Status_UrmsTsh_32": "Status_IrmsTsh_32", "SVRmsValues": "ISVRmsValues",
    "Status_SVRmsValues_32": "Status_ISVRmsValues_32", "SVRmsMax": "ISVRmsMax",
    "Status_SVRmsMax_32": "Status_ISVRmsMax_32", "SVRmsMin": "ISVRmsMin", "Status_SVRmsMin_32": "Status_ISVRmsMin_32",
    "nullsyst": "Inullsyst", "Status_nullsyst_32": "Status_Inullsyst_32", "rotsyst1": "Irotsyst1",
    "rotsyst2": "Irotsyst2", "Status_rotsyst1_32": "Status_Irotsyst1_32", "Status_rotsyst2_32": "Status_Irotsyst2_32",
}
EPOCH_1900 = 2208988800  # 1970 in seconds since 1900
TICK = 18.20648193
SCALE = 2.0  # the sensor text's factor; stored volts are half the real ones
WEEK_START = 1704067200  # 2024-01-01 00:00 UTC, seconds since 1970 as the recorder stores them


# One channel number per name: 1, 2, 3 over the sensor block, 1 for the time,
# 1, 2, 3 over the per-phase names, 1 for the rest.
TEN_MINUTE_CHANNELS = [1, 2, 3] * 4 + [1] + [1, 2, 3] * 18 + [1] * 16
EVENT_CHANNELS = [1, 2, 3] * 4 + [1] * 8


def names_of(list_kind):
    if list_kind == "voltage":
        return VOLTAGE_NAMES
    out = [CURRENT.get(n, n) for n in VOLTAGE_NAMES]
    if list_kind == "current_updates":
        out = ["ISVRmsNoOfUpdates" if n == "SVRmsNoOfUpdates" else n for n in out]
    return out


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def share(inside, counted):
    p = 100.0 * (inside / (counted / 100.0))
    return math.copysign(math.floor(abs(p) + 0.5), p) / 100.0


def spread(n, k):
    """k of n positions, spread over the span."""
    return {(i * n) // k for i in range(k)} if k else set()


class Week:
    """One week of 10-minute values; each criterion is set per phase by how
    many values lie outside (or, for sums, by the sums)."""

    def __init__(self, n=1008, file_id=b"EN2K"):
        self.n = n
        self.file_id = file_id
        self.stamps = [WEEK_START + 600 * (i + 1) for i in range(n)]
        self.thd_out = [0, 0, 0]
        self.order_out = {}  # (phase, order index) -> values outside
        self.pst = [0.5, 0.5, 0.5]
        self.pst_flagged = [False, False, False]  # every Pst of the phase flagged: no Plt at all
        self.slow_out = [0, 0, 0]  # 200 V: outside 90-110 %, inside 85-115 %
        self.slow100_out = [0, 0, 0]  # 190 V: outside both bands
        self.rapid = [(10000, 10000)] * 3  # (counted inside, updates) summed over the week
        self.unbalance_out = 0
        self.freq95 = (3000, 3000)  # per record: inside, updates
        self.freq100 = 3000
        self.defs = {
            "DeviceType": [4], "MeasureVersion": [1], "nominalVoltage": [230], "VFall": [90],
            "Overvoltage": [110], "VFall100": [85], "Overvoltage100": [115], "Plt": [1], "Vsymlim": [2],
            "THDlimit": [8], "harmlim": [5.0] * 24 + [0.5] * 15, "FreqOption95": [0],
        }

    def ten_minute(self, names):
        n = self.n
        arrays = []
        for pos, name in enumerate(names):
            phase = (pos - 13) % 3 if 13 <= pos < 67 else (pos % 3 if pos < 12 else 0)
            voltage = VOLTAGE_NAMES[pos]
            arrays.append(self.ten_minute_array(voltage, phase, n))
        return arrays

    def ten_minute_array(self, name, c, n):
        if name == "Sensor_Id":
            text = b"U 230V probe %.1f" % SCALE
            block = bytearray(max(n * 128, 130))
            block[:len(text)] = text
            block[128:130] = b" %d" % (c + 1)
            return bytes(block)
        if name in ("ac_offset", "gain"):
            return struct.pack("<%df" % n, *([0.0 if name == "ac_offset" else 1.0] * n))
        if name == "dc_offset":
            return struct.pack("<%dh" % n, *([0] * n))
        if name == "time":
            return struct.pack("<%dI" % n, *self.stamps)
        if name == "timelo":
            return struct.pack("<%dI" % n, *([0] * n))
        if name.startswith("Status_"):
            flagged = name == "Status_Pst_32" and self.pst_flagged[c]
            return struct.pack("<%dI" % n, *([0x10000 if flagged else 0] * n))
        if name == "D":
            out = spread(n, self.thd_out[c])
            return struct.pack("<%df" % n, *[(9.0 if j in out else 2.0) ** 2 for j in range(n)])
        if name == "EnRmsValues":
            values = []
            outside = {k: spread(n, m) for (p, k), m in self.order_out.items() if p == c}
            for j in range(n):
                row = [0.01 ** 2] * 39  # 1 % of the fundamental, as a fraction
                for k, where in outside.items():
                    if j in where:
                        row[k] = 0.1 ** 2  # 10 %
                values += row
            return struct.pack("<%df" % len(values), *values)
        if name in ("SigNoOfUpdates", "EnSigRmsValues", "EnSigMaxValues"):
            return struct.pack("<%dh" % n, *([0] * n))
        if name == "Pst":
            return struct.pack("<%df" % n, *([self.pst[c]] * n))
        if name == "UrmsTsh":
            out = spread(n, self.slow_out[c])
            out100 = spread(n, self.slow100_out[c])
            volts = [190.0 if j in out100 else 200.0 if j in out else 230.0 for j in range(n)]
            return struct.pack("<%df" % n, *[(v / SCALE) ** 2 for v in volts])
        if name in ("SVRmsNoOfUpdates", "SVRmsValues"):
            inside, updates = self.rapid[c]
            total = updates if name == "SVRmsNoOfUpdates" else inside
            values = [total // n] * n
            values[0] += total - sum(values)
            return struct.pack("<%d%s" % (n, "i" if name == "SVRmsNoOfUpdates" else "I"), *values)
        if name in ("SVRmsMax", "SVRmsMin"):
            return struct.pack("<%di" % n, *([0] * n))
        if name == "FNoOfUpdates":
            return struct.pack("<%dH" % n, *([self.freq95[1]] * n))
        if name == "Freq95":
            return struct.pack("<%dH" % n, *([self.freq95[0]] * n))
        if name == "Freq100":
            return struct.pack("<%dH" % n, *([self.freq100] * n))
        if name in ("maxf", "minf"):
            pairs = []
            for j in range(n):
                pairs += [self.stamps[j], 50.05 if name == "maxf" else 49.95]
            return struct.pack("<" + "If" * n, *pairs)
        if name == "nullsyst":
            return struct.pack("<%df" % n, *([0.0] * n))
        if name == "rotsyst1":
            return struct.pack("<%df" % n, *([230.0 ** 2] * n))
        if name == "rotsyst2":
            out = spread(n, self.unbalance_out)
            return struct.pack("<%df" % n, *[(230.0 * (0.03 if j in out else 0.01)) ** 2 for j in range(n)])
        raise ValueError(name)

    # ---- what the kernels and the chart must give ----------------------------------------------
    def shares(self):
        """Each criterion's share per phase; the week holds few distinct
        values, so each is judged once and counted by its multiplicity."""
        n = self.n
        d = self.defs

        def counted_inside(values, test):
            return sum(m for v, m in values if test(v))

        harm = []
        for c in range(3):
            out = self.thd_out[c]
            worst = share(counted_inside([(9.0, out), (2.0, n - out)],
                                         lambda v: math.sqrt(f32(v * v)) <= d["THDlimit"][0]), n)
            for k in range(24):
                out = self.order_out.get((c, k), 0)
                inside = counted_inside([(0.1, out), (0.01, n - out)],
                                        lambda h: 100.0 * math.sqrt(f32(h * h)) <= d["harmlim"][k])
                worst = min(worst, share(inside, n))
            harm.append(worst)
        rows = {"harm": harm, "flicker": [-999.99 if flagged else 100.0 if f32(p) <= d["Plt"][0] else 0.0
                                          for p, flagged in zip(self.pst, self.pst_flagged)]}

        def slow(lo, hi):
            out = []
            un = d["nominalVoltage"][0]
            for c in range(3):
                values = [(190.0, self.slow100_out[c]), (200.0, self.slow_out[c])]
                values.append((230.0, n - self.slow100_out[c] - self.slow_out[c]))
                inside = counted_inside(values, lambda v: lo * un / 100.0 <= math.sqrt(f32(f32(v / SCALE) ** 2)) *
                                        SCALE <= hi * un / 100.0)
                out.append(share(inside, n))
            return out

        rows["slow"] = slow(d["VFall"][0], d["Overvoltage"][0])
        rows["slow100"] = slow(d.get("VFall100", d["VFall"])[0], d.get("Overvoltage100", d["Overvoltage"])[0])
        rows["rapid"] = [share(inside, updates) for inside, updates in self.rapid]
        rows["unbalance"] = None  # limit unreadable: the row stays empty
        if "Vsymlim" in d:
            out = self.unbalance_out
            rows["unbalance"] = share(counted_inside([(3.0, out), (1.0, n - out)], lambda u: u <= d["Vsymlim"][0]), n)
        rows["freq95"] = share(self.freq95[0] * n, self.freq95[1] * n)
        rows["freq100"] = share(self.freq100 * n, self.freq95[1] * n)
        return rows

    def chart(self):
        """green, red (35 rows) and the rows with the text, by the chart's rules."""
        s = self.shares()
        option = self.defs.get("FreqOption95", [0])[0]
        table = [((29, 30, 31), s["harm"], 95.0), ((25, 26, 27), s["flicker"], 95.0),
                 ((21, 22, 23), s["slow"], 95.0), ((17, 18, 19), s["slow100"], 100.0),
                 ((13, 14, 15), s["rapid"], 95.0), ((10,), [s["unbalance"]], 95.0),
                 ((6,), [s["freq95"]], 99.5 if option == 1 else 95.0), ((2,), [s["freq100"]], 100.0)]
        green, red, text = [0.0] * 35, [0.0] * 35, []
        for rows, values, limit in table:
            if values[0] is None:
                continue  # limit unreadable: the row stays empty
            # phase 1 in the highest row
            for row, v in zip(reversed(rows), values):
                if v < 80.0:
                    green[row] = v
                    text.append(row)
                elif v < limit:
                    red[row] = v
                else:
                    green[row] = v
        red = [80.1 if 80.0 <= f32(v) <= f32(80.1) else v for v in red]
        return green, red, sorted(text)

    def events(self, m=3):
        arrays = []
        for pos, name in enumerate(EVENT_NAMES):
            if pos < 12:
                arrays.append(self.ten_minute_array(name, pos % 3, m))
            elif name == "eventid":
                arrays.append(b"UEK"[:m])
            elif name == "channelnr":
                arrays.append(bytes([1, 2, 3][:m]))
            elif name == "eventvalue":
                arrays.append(struct.pack("<%df" % m, *([115.0 ** 2] * m)))
            elif name in ("time", "begintime"):
                arrays.append(struct.pack("<%dI" % m, *[self.stamps[0] + 3600 * (i + 1) for i in range(m)]))
            else:
                arrays.append(struct.pack("<%dI" % m, *([0] * m)))
        return arrays


def write_load(path, file_id, count, names, arrays):
    with open(path, "wb") as f:
        f.write(b"EN5L" + file_id.ljust(9, b"\0") + struct.pack("<II", count, len(names)))
        for name, data in zip(names, arrays):
            f.write(struct.pack("<H", len(name)) + name.encode() + struct.pack("<I", len(data)) + data)


def shown(seconds_since_1900):
    t = datetime.datetime(1900, 1, 1) + datetime.timedelta(seconds=seconds_since_1900)
    return t.strftime("%d.%m.%Y  %H:%M:%S")


class Case:
    def __init__(self, week, system=0, kind=1, check=0, ten_minute=True, events=True, lines=()):
        self.week, self.system, self.kind, self.check = week, system, kind, check
        self.ten_minute, self.events, self.lines = ten_minute, events, list(lines)

    def list_kind(self):
        if self.system in (1, 3) and self.kind == 2:
            return "current_updates" if self.check == 1 else "current"
        return "voltage"

    def write(self, directory, name):
        w = self.week
        lines = ["set system %d" % self.system, "set kind %d" % self.kind, "set check %d" % self.check,
                 "set offset %d" % EPOCH_1900, "set plt 1"]
        for key, values in w.defs.items():
            lines.append("def %s %s" % (key, " ".join(str(v) for v in values)))
        slots = 0
        if self.ten_minute:
            names = names_of(self.list_kind())
            write_load(os.path.join(directory, name + ".k0"), w.file_id, w.n, names, w.ten_minute(names))
            lines.append("channels 0 " + " ".join(map(str, TEN_MINUTE_CHANNELS)))
            slots = 115
            first, last = w.stamps[0], w.stamps[-1]
            if w.file_id:
                begin, end = (first + EPOCH_1900) % 2 ** 32, (last + EPOCH_1900) % 2 ** 32
            else:
                base = (w.defs["MeasPeriodStart"][0] + EPOCH_1900) % 2 ** 32
                begin = math.floor(base + first / TICK + 0.5)
                end = math.floor(base + last / TICK + 0.5)
            lines += ["expect begin %d" % begin, "expect end %d" % end]
            device = w.defs.get("DeviceType", [0])[0]
            shown_begin, shown_end = (begin - 600, end) if device == 4 else (begin, end + 600)
            lines += ["show 2 " + shown(shown_begin), "show 3 " + shown(shown_end)]
            lines.append("expect stamp0 %d" % (first + (600 if device in (1, 3) else 0)))
            green, red, text = w.chart()
            for row in range(33):
                lines += ["expect green.%d %r" % (row, green[row]), "expect red.%d %r" % (row, red[row])]
            lines += ["text %d" % row for row in text]
        if self.events:
            m = 3
            write_load(os.path.join(directory, name + ".k4"), w.file_id, m, EVENT_NAMES, w.events(m))
            lines.append("channels 4 " + " ".join(map(str, EVENT_CHANNELS)))
            slots += 22
        title = 53.003 if self.system in (0, 2, 4) else 53.004 if self.kind == 2 else 53.005
        lines += ["expect slots %d" % slots, "expect title %r" % title] + self.lines
        with open(os.path.join(directory, name + ".txt"), "w") as f:
            f.write("\n".join(lines) + "\n")


def week_with(**changes):
    w = Week()
    for key, value in changes.items():
        if key == "defs":
            w.defs.update(value)
        else:
            setattr(w, key, value)
    return w


def ticks_week():
    w = Week(n=2, file_id=b"")
    w.stamps = [0, 10920]
    w.defs.update({"DeviceType": [1], "MeasPeriodStart": [1704067200]})
    return w


def mixed_week():
    """Some rows red, some below 80, the rest green."""
    w = Week()
    w.order_out = {(0, 3): 66}  # phase 1, order 5: 942 of 1008 = 93.45 %
    w.slow_out = [0, 70, 0]  # phase 2: 93.06 % (red)
    w.slow100_out = [0, 0, 250]  # phase 3: 75.2 % in both bands (text)
    w.rapid = [(9700, 10000), (9600, 10000), (9400, 10000)]
    w.unbalance_out = 100  # 90.08 % (red)
    return w


CASES = {
    "week": lambda: Case(mixed_week()),
    "week_no_events": lambda: Case(mixed_week(), events=False),
    "events_only": lambda: Case(Week(), ten_minute=False),
    "nothing": lambda: Case(Week(), ten_minute=False, events=False),
    "current_kind2": lambda: Case(Week(), system=1, kind=2, check=0),
    "current_kind2_updates": lambda: Case(Week(), system=3, kind=2, check=1),
    "current_kind3": lambda: Case(Week(), system=1, kind=3, check=1),
    "voltage_kind2": lambda: Case(Week(), system=0, kind=2, check=1),
    "system5": lambda: Case(Week(), system=5, kind=1, ten_minute=False, events=False),
    "rapid_97_96_94": lambda: Case(week_with(rapid=[(9700, 10000), (9600, 10000), (9400, 10000)])),
    "thresholds": lambda: Case(week_with(rapid=[(9500, 10000), (9499, 10000), (8000, 10000)])),
    "below_80": lambda: Case(week_with(rapid=[(7999, 10000), (10000, 10000), (10000, 10000)])),
    "harmonics_min": lambda: Case(week_with(thd_out=[20, 0, 0], order_out={(0, 3): 66, (0, 24): 504})),
    "freq_option0": lambda: Case(week_with(freq95=(2982, 3000), defs={"FreqOption95": [0]})),
    "freq_option1": lambda: Case(week_with(freq95=(2982, 3000), defs={"FreqOption95": [1]})),
    "freq_option2": lambda: Case(week_with(freq95=(2982, 3000), defs={"FreqOption95": [2]})),
    "flicker_phase3_flagged": lambda: Case(week_with(pst_flagged=[False, False, True], pst=[0.5, 1.5, 0.5])),
    "ticks": lambda: Case(ticks_week(), events=False),
    "device1": lambda: Case(week_with(defs={"DeviceType": [1]}), events=False),
    "no_vsymlim": lambda: Case(week_with(unbalance_out=1008)),
}


def build(directory, wanted):
    os.makedirs(directory, exist_ok=True)
    for name in wanted or CASES:
        case = CASES[name]()
        if name == "no_vsymlim":
            del case.week.defs["Vsymlim"]
        case.write(directory, name)


def main():
    if sys.argv[1] == "build":
        build(sys.argv[2], sys.argv[3:])
    else:
        sys.exit("unknown command " + sys.argv[1])


if __name__ == "__main__":
    main()
