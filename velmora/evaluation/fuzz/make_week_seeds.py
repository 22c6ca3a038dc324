#!/usr/bin/env python3
"""Seeds of the measurement-set fuzz targets, cut from the kept EN 50160 week.

  make_week_seeds.py ARCHIVE OUT_DIR KIND GROUPS FILE...

ARCHIVE: tests/integration/corpus/en50160_week.tar.xz; KIND names the seeds;
FILE...: the short names (EN ENI CUT CUI, say) in the target's tag order, or
TAG=NAME for a file at another tag (6=TL), NAME being a short name or the
path of a file kept outside the archive (4=tests/.../en50160_week.def). A
data file and its index keep their first 1 .. GROUPS groups (a seed each): the index keeps its header and that many
28-byte entries, the data file everything up to the end of the last group
kept. Other files are kept whole. Each file: tag byte, length (u32 little
endian), bytes.
"""
import io
import os
import struct
import sys
import tarfile

INDEX_OF = {"EN": "ENI", "CUT": "CUI", "TSH": "TSI", "TD": "TDI", "TL": "TLI"}


def index_header(index):
    # The versioned index: "VERSION" at 4; its header length is the first word.
    return struct.unpack_from("<I", index, 0)[0] if index[4:11] == b"VERSION" else 0


def cut(data, index, groups):
    head = index_header(index)
    entries = index[head:head + 28 * groups]
    end = 0
    for i in range(0, len(entries) - 27, 28):
        _, _, _, _, _, offset, length = struct.unpack_from("<7I", entries, i)
        end = max(end, offset + length)
    return data[:end], index[:head] + entries


def main():
    archive, out, kind, most, words = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5:]
    files = {}
    with tarfile.open(archive) as tar:
        for member in tar.getmembers():
            base = os.path.basename(member.name)
            if base.startswith("enweek."):
                files[base.split(".", 1)[1]] = tar.extractfile(member).read()
    tagged = []
    for position, word in enumerate(words):
        tag, _, name = word.rpartition("=")
        if "/" in name:
            with open(name, "rb") as f:
                files[name] = f.read()
        tagged.append((int(tag) if tag else position, name))
    names = [n for _, n in tagged]
    os.makedirs(out, exist_ok=True)
    for groups in range(1, most + 1):
        kept = dict((n, files[n]) for n in names)
        for data, index in INDEX_OF.items():
            if data in kept and index in kept:
                kept[data], kept[index] = cut(files[data], files[index], groups)
        seed = io.BytesIO()
        for tag, n in tagged:
            seed.write(struct.pack("<BI", tag, len(kept[n])) + kept[n])
        with open(os.path.join(out, "%s_%d_groups" % (kind, groups)), "wb") as f:
            f.write(seed.getvalue())


if __name__ == "__main__":
    main()
