#!/usr/bin/env python3
"""What the EN 50160 week's files must give, worked out from the scenario.

Independent of the program: reads the simulated recorder's scenario (the
keys its README lists) and the definition's limits, builds each 10-minute
interval's expected values (RMS level, 5th harmonic, unbalance, frequency,
short-term flicker, whether a short event flags it) and counts the shares of
the EN 50160 criteria over the report span, as the chart's rows show them.

    en50160_week_expected.py SCENARIO DEFINITION FIRST_STAMP LAST_STAMP
        prints "expect <name> <value>" lines; stamps are UTC seconds of the
        intervals' ends, 600 s apart.
    en50160_week_expected.py events REPLY SWITCH SHORT_INTERRUPTION_LIMIT
        prints the tally of the recorder's CUT reply by the event kinds and
        phase indexes ("expect events.<kind>.<phase>.<count|longest|extreme>"
        lines), SWITCH the report's phase-set switch (0 or 1).
"""
import cmath
import math
import re
import struct
import sys
import xml.etree.ElementTree as ET
from datetime import datetime, timezone

INTERVAL = 600.0


def seconds(text):
    """A scenario time: s, ms, us, min or h; plain numbers are seconds."""
    m = re.fullmatch(r"([-+0-9.eE]+)(us|ms|min|s|h)?", text.strip())
    if not m:
        raise ValueError("no time: " + text)
    value = float(m.group(1))
    return value * {"us": 1e-6, "ms": 1e-3, "min": 60.0, "s": 1.0, "h": 3600.0, None: 1.0}[m.group(2)]


def percent(text):
    return float(text.rstrip("%")) / 100.0


class Input:
    def __init__(self):
        self.rms = 0.0
        self.phase = 0.0
        self.frequency = (50.0, 50.0, 0.0, 0.0)  # from, to, over, at
        self.harmonics = {}  # order -> fraction of the fundamental
        self.levels = []  # (start, duration, residual fraction)
        self.short = []  # (start, duration): dips, swells, interruptions shorter than a second
        self.ripples = []  # (frequency, rms, start, duration)
        self.flicker = None  # (modulation Hz, peak-to-peak fraction, start)


def read_scenario(path):
    start, inputs, current = None, {}, None
    for raw in open(path, encoding="utf-8"):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        section = re.fullmatch(r"\[(\w+)(?: (\d+))?\]", line)
        if section:
            current = None
            if section.group(1) == "input":
                current = inputs.setdefault(int(section.group(2)), Input())
            continue
        key, value = [part.strip() for part in line.split("=", 1)]
        words = value.split()
        if key == "start" and current is None:
            start = datetime.strptime(value, "%Y-%m-%dT%H:%M:%SZ").replace(tzinfo=timezone.utc).timestamp()
        if current is None:
            continue
        if key == "rms":
            current.rms = float(value)
        elif key == "phase":
            current.phase = float(value)
        elif key == "frequency":
            m = re.fullmatch(r"([0-9.]+)\.\.([0-9.]+) over (\S+)(?: at (\S+))?", value)
            if m:
                current.frequency = (float(m.group(1)), float(m.group(2)), seconds(m.group(3)),
                                     seconds(m.group(4) or "0"))
            else:
                current.frequency = (float(value), float(value), 0.0, 0.0)
        elif key == "harmonic":
            current.harmonics[int(words[0])] = percent(words[1]) if words[1].endswith("%") else float(words[1]) / current.rms
        elif key in ("dip", "swell", "interruption"):
            begin, duration = seconds(words[0]), seconds(words[1])
            residual = percent(words[2]) if len(words) > 2 else 0.0
            if duration >= 60.0:
                current.levels.append((begin, duration, residual))
            else:
                current.short.append((begin, duration))
        elif key == "ripple":
            current.ripples.append((float(words[0]), float(words[1]), seconds(words[2]), seconds(words[3])))
        elif key == "flicker":
            at = seconds(words[words.index("at") + 1]) if "at" in words else 0.0
            current.flicker = (float(words[1]), percent(words[2]), at)
    return start, inputs


def overlap(a0, a1, b0, b1):
    return max(0.0, min(a1, b1) - max(a0, b0))


def mean_square_level(inp, t0, t1):
    """The fundamental's mean square over [t0, t1): level envelopes and the
    flicker square (at its low level before its start)."""
    low = 1.0
    if inp.flicker is not None:
        low = 1.0 - inp.flicker[1] / 2.0
    total = 0.0
    # Pieces between the level changes.
    edges = {t0, t1}
    for begin, duration, _ in inp.levels:
        edges.update(e for e in (begin, begin + duration) if t0 < e < t1)
    if inp.flicker is not None and t0 < inp.flicker[2] < t1:
        edges.add(inp.flicker[2])
    edges = sorted(edges)
    for a, b in zip(edges, edges[1:]):
        middle = (a + b) / 2
        level = 1.0
        for begin, duration, residual in inp.levels:
            if begin <= middle < begin + duration:
                level = residual
        if inp.flicker is not None:
            m = inp.flicker[1] / 2.0
            # The square's mean square: half the time high, half low.
            square = ((1 + m) ** 2 + (1 - m) ** 2) / 2.0 if middle >= inp.flicker[2] else low ** 2
        else:
            square = 1.0
        total += (inp.rms * level) ** 2 * square * (b - a)
    return total / (t1 - t0)


def frequency_mean(inp, t0, t1):
    f0, f1, over, at = inp.frequency
    if over <= 0:
        return f0

    def f(t):
        if t <= at:
            return f0
        if t >= at + over:
            return f1
        return f0 + (f1 - f0) * (t - at) / over

    steps = 600
    return sum(f(t0 + (t1 - t0) * (i + 0.5) / steps) for i in range(steps)) / steps


def harmonic_percent(inp, order, t0, t1):
    """Order's share of the fundamental in %, the 250 Hz ripple counted as the
    5th (time-weighted over the interval)."""
    value = inp.harmonics.get(order, 0.0) * 100.0
    if order == 5:
        for frequency, rms, begin, duration in inp.ripples:
            if abs(frequency - 250.0) < 1e-6:
                share = overlap(t0, t1, begin, begin + duration) / (t1 - t0)
                if share > 0:
                    ripple = rms / inp.rms * 100.0
                    value = math.sqrt(value ** 2 + ripple ** 2 * share)
    return value


def pst(inp, t0, t1):
    """Short-term flicker: the square's Pst scales with its amplitude, 1 at
    the standard's table value of 0.402 % for 13.5 Hz, 0 before its start."""
    if inp.flicker is None or t1 <= inp.flicker[2]:
        return 0.0
    return inp.flicker[1] / 0.00402 if t0 >= inp.flicker[2] else 0.0


def read_definition(path):
    lines = open(path, "rb").read().decode("latin-1").replace("\r", "").split("\n")
    keys = {}
    for i in range(len(lines) - 1):
        if lines[i] and not lines[i].startswith("["):
            keys.setdefault(lines[i].strip(), lines[i + 1].strip())
    return keys


def share(inside, counted):
    return round(100.0 * inside / counted, 2) if counted else 0.0


def expected(scenario, definition, first, last):
    start, inputs = read_scenario(scenario)
    keys = read_definition(definition)
    number = lambda k: float(keys[k])
    un = number("nominalVoltage")
    phases = [inputs[i] for i in range(3)]
    stamps = [first + INTERVAL * i for i in range(int(round((last - first) / INTERVAL)) + 1)]
    rows = []
    for stamp in stamps:
        t0, t1 = stamp - INTERVAL - start, stamp - start
        flagged = any(overlap(t0, t1, b, b + d) > 0 for p in phases for b, d in p.short)
        levels = [math.sqrt(mean_square_level(p, t0, t1)) for p in phases]
        angles = [math.radians(p.phase) for p in phases]
        v = [levels[i] * cmath.exp(1j * angles[i]) for i in range(3)]
        a = cmath.exp(2j * math.pi / 3)
        positive = (v[0] + a * v[1] + a * a * v[2]) / 3
        negative = (v[0] + a * a * v[1] + a * v[2]) / 3
        rows.append({
            "flagged": flagged,
            "level": levels,
            "h5": [harmonic_percent(p, 5, t0, t1) for p in phases],
            "unbalance": abs(negative) / abs(positive) * 100.0,
            "frequency": frequency_mean(phases[0], t0, t1),
            "pst": [pst(p, t0, t1) for p in phases],
            "stamp": stamp,
        })
    counted = [r for r in rows if not r["flagged"]]
    out = {"intervals": len(rows), "counted": len(counted)}
    low95, high95 = un * number("VFall") / 100, un * number("Overvoltage") / 100
    low100, high100 = un * number("VFall100") / 100, un * number("Overvoltage100") / 100
    harmlim = [float(x) for x in keys["harmlim"].split()]
    thd_limit = number("THDlimit")
    for p in range(3):
        levels = [r["level"][p] for r in counted]
        out["slow95.%d" % p] = share(sum(low95 <= u <= high95 for u in levels), len(levels))
        out["slow100.%d" % p] = share(sum(low100 <= u <= high100 for u in levels), len(levels))
        out["minimum.%d" % p] = min(levels)
        h5 = [r["h5"][p] for r in counted]
        h5_share = share(sum(h <= harmlim[5 - 2] for h in h5), len(h5))
        thd_share = share(sum(h <= thd_limit for h in h5), len(h5))
        out["h05.%d" % p] = h5_share
        out["harmonics.%d" % p] = min(h5_share, thd_share)
        ordered = sorted(h5)
        out["h05p95.%d" % p] = ordered[min(len(ordered) - 1, int(math.ceil(0.95 * len(ordered))) - 1)]
    unbalance = [r["unbalance"] for r in counted]
    out["unbalance"] = share(sum(u <= number("Vsymlim") for u in unbalance), len(unbalance))
    out["unbalance.maximum"] = max(unbalance)
    ordered = sorted(unbalance)
    out["unbalance.p95"] = ordered[min(len(ordered) - 1, int(math.ceil(0.95 * len(ordered))) - 1)]
    nominal = number("nominalFreq")
    f95 = (nominal * (1 - number("Freqlim95minus") / 100), nominal * (1 + number("Freqlim95plus") / 100))
    f100 = (nominal * (1 - number("Freqlimminus") / 100), nominal * (1 + number("Freqlimplus") / 100))
    frequencies = [r["frequency"] for r in rows]
    out["frequency95"] = share(sum(f95[0] <= f <= f95[1] for f in frequencies), len(frequencies))
    out["frequency100"] = share(sum(f100[0] <= f <= f100[1] for f in frequencies), len(frequencies))
    out["frequency.minimum"] = min(frequencies)
    # Long-term flicker over two-hour blocks from the span's first even
    # two hours; a block with a flagged or missing interval is dropped.
    plt_limit = number("Plt")
    by_stamp = {r["stamp"]: r for r in rows}
    block0 = math.ceil((first - INTERVAL) / 7200.0) * 7200.0
    blocks = []
    begin = block0
    while begin + 7200.0 <= last + 1e-6:
        members = [by_stamp.get(begin + INTERVAL * (i + 1)) for i in range(12)]
        if all(m is not None and not m["flagged"] for m in members):
            blocks.append(members)
        begin += 7200.0
    out["plt.blocks"] = len(blocks)
    for p in range(3):
        plts = [(sum(m["pst"][p] ** 3 for m in b) / 12.0) ** (1.0 / 3.0) for b in blocks]
        out["plt.%d" % p] = share(sum(x <= plt_limit for x in plts), len(plts))
    return out


# Event identifier characters of each kind, and the channel codes of the
# phase indexes 0 to 3 with the phase-set switch off and on.
KINDS = {"U": "UV", "E": "EF", "K": "KM", "L": "LN"}
PHASES_OFF = {1: 0, 27: 0, 2: 1, 28: 1, 3: 2, 29: 2, 33: 3}
PHASES_ON = {5: 0, 30: 0, 6: 1, 31: 1, 7: 2, 32: 2, 34: 3}


def float32(text):
    return struct.unpack("<f", struct.pack("<f", float(text)))[0]


def tally_events(reply, switch, short_limit):
    """The recorder's CUT events of its own reply by kind and phase index:
    count, longest duration, the largest (U) or smallest (E) RMS value.
    The recorder stores every interruption under its trigger's letter; the
    program splits them by length when it writes its event file: kind K up
    to the short limit, kind L beyond it, and so does this tally."""
    root = ET.fromstring(open(reply, "rb").read().rstrip(b"\0"))
    phases = PHASES_ON if switch else PHASES_OFF
    out = {}
    for kind in KINDS:
        for p in range(4):
            out["events.%s.%d.count" % (kind, p)] = 0
            out["events.%s.%d.longest" % (kind, p)] = 0.0
        for p in range(4):
            if kind in "UE":
                out["events.%s.%d.extreme" % (kind, p)] = None
    events = []
    for entity in root.iter("entity"):
        if entity.find("number") is None:
            continue
        number = int(entity.findtext("number"))
        character = chr(number & 0xFF)
        kind = next((k for k, members in KINDS.items() if character in members), None)
        p = phases.get((number >> 16) & 0x3F)
        if kind is None or p is None:
            continue
        begin = int(entity.findtext("time/begin/seconds")) + int(entity.findtext("time/begin/nanoseconds")) * 1e-9
        end = int(entity.findtext("time/end/seconds")) + int(entity.findtext("time/end/nanoseconds")) * 1e-9
        length = end - begin
        if kind in "KL":
            kind = "K" if length <= short_limit else "L"
        value = math.sqrt(max(0.0, float32(entity.findtext("value"))))
        events.append((kind, p, begin, end, value))
        out["events.%s.%d.count" % (kind, p)] += 1
        key = "events.%s.%d.longest" % (kind, p)
        out[key] = max(out[key], length)
        if kind in "UE":
            key = "events.%s.%d.extreme" % (kind, p)
            better = (lambda a, b: a > b) if kind == "U" else (lambda a, b: a < b)
            if out[key] is None or better(value, out[key]):
                out[key] = value
    # An interruption is a dip to nothing as well: the recorder's dip trigger
    # fires beside its interruption trigger. The dips outside interruptions:
    for p in range(4):
        cuts = [(b, e) for k, q, b, e, _ in events if k in "KL" and q == p]
        dips = [(e - b, v) for k, q, b, e, v in events
                if k == "E" and q == p and not any(overlap(b, e, cb, ce) > 0 for cb, ce in cuts)]
        out["events.E.%d.dips_count" % p] = len(dips)
        out["events.E.%d.dips_longest" % p] = max((d for d, _ in dips), default=0.0)
        out["events.E.%d.dips_smallest" % p] = min((v for _, v in dips), default=0.0)
    for name in sorted(out):
        print("expect %s %.6f" % (name, 0.0 if out[name] is None else out[name]))


def main(argv):
    if len(argv) == 5 and argv[1] == "events":
        tally_events(argv[2], int(argv[3]), float(argv[4]))
        return 0
    if len(argv) != 5:
        sys.stderr.write(__doc__)
        return 2
    out = expected(argv[1], argv[2], float(argv[3]), float(argv[4]))
    for name in sorted(out):
        print("expect %s %.6f" % (name, out[name]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
