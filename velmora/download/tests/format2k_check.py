#!/usr/bin/env python3
"""Reads "format2k.dat" as the evaluation does (pairs of lines, first word;
BLOCK n: header block repeated -n times or record block repeated n times;
END ends a section) and checks every section against the record the rebuild
writes: the entity tables' record sizes and fixed 0x40 bytes, the group
headers, the names the evaluations load. Prints what fails; exit 1 then."""
import sys

ROW_BYTES = dict(M=1, V=8, T=12, A=208, B=412, P=4, D=48, E=576, W=160, H=134, K=136, L=70, Q=12, R=8, S=6,
                 F=2, G=40, Z=160)
X = "8V 8T M 4A M B A B A M"
TABLES = {
    "TVS": "X X X 2A M 2A M 2A M 6V M 2A B A B A M",
    "TSH": "X X X H 2V M H 2V M H 2V M 6V M K M 6T M 6T M 6V M K M 6T M 6T M 6V M K M 6T M 6T M 2V M 2T M 2T M "
           "2T M V M L M 6V M 2A M 2A M 2A M 8V M 8V M 8V M 2A B A B A M",
    "TL": "X X X 6V M 6T M 6T M 6V M 6T M 6T M 6V M 6T M 6T M 2V M 2T M 2T M 2T M V M 6V M 2A M 2A M 2A M 8V M "
          "8V M 8V M 2A B A B A M",
    "TD": "X X X 2D M 2D M 2D M 6V M K M 6T M 6T M 6V M K M 6T M 6T M 6V M K M 6T M 6T M 2V M 2T M 2T M 2T M V M "
          "K M 6E M 2A B A B A M",
    "MW": "6V M 6V M 6V M 3V M 8V M 8V M 8V M 2V M 2V M 2V M",
    "RND": "3V M 3V M 3V M 2V M",
    "EN": "2V 2W M F G Z M 2V 2W M F G Z M 2V 2W M F G Z M 2V M 2V M 2V M 2V M 2Q 4T M 2V M 2Q 4T M 2V M 2Q 4T M "
          "R S 2T M 6V M",
}
# (H, R): group header with its group number, record.
EXPECTED = {"TVS": (1100, 9670), "TSH": (1116, 11486), "TL": (1116, 10551), "TD": (1116, 13352), "MW": (1116, 426),
            "RND": (9, 100), "TRG": (1133, 40), "TN": (553, 24), "EN": (1116, 2037), "CUT": (5, 35)}


def record_sync_offsets(rows):
    """Offsets in the record of the fixed 0x40 rows, after the 8-byte time."""
    codes = []
    for tok in rows.replace("X", X).split():
        codes += [tok[-1]] * (int(tok[:-1]) if len(tok) > 1 else 1)
    offsets, at = set(), 8
    for c in codes:
        if c == "M":
            offsets.add(at)
        at += ROW_BYTES[c]
    return at, offsets


def parse(text, name):
    start = text.find("[Appendix%s]" % name)
    if start < 0:
        return None
    lines = text[start:].split("\r\n")[1:]
    words = [l.split()[0] if l.split() else "" for l in lines]
    blocks, i = [], 0
    while i + 1 < len(words):
        w, n = words[i], words[i + 1]
        if "END" in w:
            break
        if "BLOCK" in w:
            blocks.append([int(n), []])
        else:
            blocks[-1][1].append((w, int(n)))
        i += 2
    return blocks


def layout(blocks, trigger):
    """entries (name, repetition, offset, size, in_header), header and record sizes, check positions"""
    entries, header_at, record_at = [], 0, 0
    header_checks, record_checks = [], []
    header_sum = record_sum = 0
    for mult, fields in blocks:
        size = sum(s for _, s in fields)
        for r in range(abs(mult)):
            off = 0
            for f, s in fields:
                if mult < 0:
                    entries.append((f, r, header_at + r * size + off, s, True))
                    if "SyncByte" in f:
                        header_checks.append(header_at + r * size + off)
                else:
                    entries.append((f, r, record_at + r * size + off, s, False))
                    if "SyncByte" in f:
                        record_checks.append(record_at + r * size + off)
                off += s
        if mult < 0:
            header_at += size * -mult
            header_sum += size * -mult
        else:
            record_at += size * mult
            record_sum += sum(0 if (trigger and f.startswith("trigdata")) else s for f, s in fields) * mult
    return entries, header_sum, record_sum, header_checks, record_checks


def check(text):
    faults = []
    if len(text.encode()) >= 30000:
        faults.append("file of %d bytes" % len(text.encode()))
    for name, (h, r) in EXPECTED.items():
        blocks = parse(text, name)
        if blocks is None:
            faults.append(name + ": no section"); continue
        trigger = name in ("TRG", "TN")
        entries, hs, rs, hchecks, rchecks = layout(blocks, trigger)
        names = [e[0] for e in entries]
        if trigger:
            hs += rs
            rs = sum(e[3] for e in entries if not e[4])
        if (hs + 4, rs) != (h, r):
            faults.append("%s: (H, R) = (%d, %d), wanted (%d, %d)" % (name, hs + 4, rs, h, r))
        for mult, fields in blocks:
            if mult == 0 or any(s < 1 for _, s in fields):
                faults.append(name + ": empty block or field of size 0")
        for e in entries:
            if "BLOCK" in e[0] or "END" in e[0]:
                faults.append(name + ": marker inside the name " + e[0])
            if "SyncByte" in e[0] and e[3] != 1:
                faults.append(name + ": check field of %d bytes" % e[3])
        # Each header repetition ends with its 0x40 byte.
        ends, at = set(), 0
        for mult, fields in blocks:
            if mult < 0:
                size = sum(s for _, s in fields)
                ends |= {at + (k + 1) * size - 1 for k in range(-mult)}
                at += size * -mult
        if set(hchecks) != ends:
            faults.append(name + ": header checks %s not at the repetitions' ends" % sorted(set(hchecks) ^ ends))
        timelo = [e for e in entries if not e[4] and e[0].startswith("timelo")]
        if not trigger:
            rec = {e[0]: e[2] for e in entries if not e[4] and e[1] == 0}
            if rec.get("time") != 0 or rec.get("timelo") != 4 or len(timelo) != 1:
                faults.append(name + ": time and timelo not at 0 and 4 alone")
        elif timelo:
            faults.append(name + ": a record field begins with timelo")
        if name in TABLES:
            size, syncs = record_sync_offsets(TABLES[name])
            if size != r:
                faults.append(name + ": table sums to %d" % size)
            if set(rchecks) != syncs:
                faults.append(name + ": record checks differ from the fixed bytes at %s" % sorted(set(rchecks) ^ syncs))
        if trigger:
            header_names = {e[0] for e in entries if e[4]}
            for n in ("basetime", "timelo", "points", "GPSflag"):
                if n not in header_names:
                    faults.append(name + ": header lacks " + n)
        if name == "CUT":
            rec = {e[0]: e[2] for e in entries if not e[4]}
            want = [("time", 0), ("timelo", 4), ("begintime", 8), ("begintimelw", 12), ("eventid", 16),
                    ("channelnr", 17), ("eventvalue", 18), ("eventstatus32", 22)]
            for n, o in want:
                if rec.get(n) != o:
                    faults.append("CUT: %s at %s, wanted %d" % (n, rec.get(n), o))
        if name == "EN":
            channels = {}
            for e in entries:
                channels.setdefault(e[0], set()).add(e[1] + 1)
            for n, ch in en_names():
                if ch not in channels.get(n, set()):
                    faults.append("EN: %s lacks channel %d" % (n, ch))
            faults += en_measured_names(entries)
    return faults


def row_offsets(rows):
    """(code, offset in the record) of every entity-table row, after the 8-byte time."""
    codes = []
    for tok in rows.replace("X", X).split():
        codes += [tok[-1]] * (int(tok[:-1]) if len(tok) > 1 else 1)
    out, at = [], 8
    for c in codes:
        out.append((c, at))
        at += ROW_BYTES[c]
    return out


def en_measured_names(entries):
    """The EN 50160 report reads a quantity by its name: each name the report
    reads must sit, for each phase, on the entity that measures it, with its
    status word right behind (the translator's EN entity list: per phase
    THDS, system 2 THDS, the relative harmonics 2-40 and system 2's, fixed
    rows; then the flicker Pst per phase; then the 10-minute RMS per phase)."""
    rows = row_offsets(TABLES["EN"])
    faults = []
    at = {(e[0], e[1]): (e[2], e[3]) for e in entries if not e[4]}
    for p in range(3):
        measured = [("D", rows[9 * p][1], 4), ("EnRmsValues", rows[9 * p + 2][1], 156),
                    ("Pst", rows[27 + 3 * p][1], 4), ("UrmsTsh", rows[36 + 10 * p][1], 4)]
        for n, offset, size in measured:
            if at.get((n, p)) != (offset, size):
                faults.append("EN: %s of phase %d at %s, wanted (%d, %d)" % (n, p + 1, at.get((n, p)), offset, size))
            status = "Status_%s_32" % n
            if at.get((status, p)) != (offset + size, 4):
                faults.append("EN: %s of phase %d at %s, wanted (%d, 4)" % (status, p + 1, at.get((status, p)),
                                                                           offset + size))
    return faults


def en_names():
    voltage = ("Sensor_Id Sensor_Id Sensor_Id ac_offset ac_offset ac_offset dc_offset dc_offset dc_offset gain gain gain "
               "time D D D Status_D_32 Status_D_32 Status_D_32 EnRmsValues EnRmsValues EnRmsValues "
               "Status_EnRmsValues_32 Status_EnRmsValues_32 Status_EnRmsValues_32 SigNoOfUpdates SigNoOfUpdates "
               "SigNoOfUpdates EnSigRmsValues EnSigRmsValues EnSigRmsValues EnSigMaxValues EnSigMaxValues "
               "EnSigMaxValues Pst Pst Pst Status_Pst_32 Status_Pst_32 Status_Pst_32 UrmsTsh UrmsTsh UrmsTsh "
               "Status_UrmsTsh_32 Status_UrmsTsh_32 Status_UrmsTsh_32 SVRmsNoOfUpdates SVRmsNoOfUpdates "
               "SVRmsNoOfUpdates SVRmsValues SVRmsValues SVRmsValues Status_SVRmsValues_32 Status_SVRmsValues_32 "
               "Status_SVRmsValues_32 SVRmsMax SVRmsMax SVRmsMax Status_SVRmsMax_32 Status_SVRmsMax_32 "
               "Status_SVRmsMax_32 SVRmsMin SVRmsMin SVRmsMin Status_SVRmsMin_32 Status_SVRmsMin_32 "
               "Status_SVRmsMin_32 FNoOfUpdates Freq95 Status_Freq95_32 Freq100 Status_Freq100_32 maxf minf "
               "Status_maxf_32 Status_minf_32 nullsyst Status_nullsyst_32 rotsyst1 rotsyst2 Status_rotsyst1_32 "
               "Status_rotsyst2_32 timelo").split()
    assert len(voltage) == 83
    chans = [1, 2, 3] * 4 + [1] + [1, 2, 3] * 18 + [1] * 16
    swap = dict(D="ID", Status_D_32="Status_ID_32", EnRmsValues="IEnRmsValues",
                Status_EnRmsValues_32="Status_IEnRmsValues_32", EnSigRmsValues="IEnSigRmsValues",
                EnSigMaxValues="IEnSigMaxValues", Pst="IPst", Status_Pst_32="Status_IPst_32", UrmsTsh="IrmsTsh",
                Status_UrmsTsh_32="Status_IrmsTsh_32", SVRmsValues="ISVRmsValues",
                Status_SVRmsValues_32="Status_ISVRmsValues_32", SVRmsMax="ISVRmsMax",
                Status_SVRmsMax_32="Status_ISVRmsMax_32", SVRmsMin="ISVRmsMin",
                Status_SVRmsMin_32="Status_ISVRmsMin_32", nullsyst="Inullsyst",
                Status_nullsyst_32="Status_Inullsyst_32", rotsyst1="Irotsyst1", rotsyst2="Irotsyst2",
                Status_rotsyst1_32="Status_Irotsyst1_32", Status_rotsyst2_32="Status_Irotsyst2_32",
                SVRmsNoOfUpdates="ISVRmsNoOfUpdates")
    pairs = set(zip(voltage, chans))
    pairs |= {(swap.get(n, n), c) for n, c in zip(voltage, chans)}
    return sorted(pairs)


if __name__ == "__main__":
    with open(sys.argv[1], "rb") as f:
        faults = check(f.read().decode("latin-1"))
    for fault in faults:
        print(fault)
    sys.exit(1 if faults else 0)
