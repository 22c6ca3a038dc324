# An independent writer and reader of definition files for the round trip:
#   write SEED TEMPLATE DEFINITION EXPECTED  makes a template, a definition
#       (keys in another order, some left out, values of every form the
#       format carries, multi-line strings, an appendix) and the values the
#       program must give back (a JSON file);
#   check EXPECTED WRITTEN  reads the program's written file and prints
#       "ok" or every difference.
import json
import random
import sys

PRINTABLE = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;:-_+*/()[]{}<>=!?%&'#~|"


def number(rng):
    forms = [
        lambda: str(rng.randint(-100000, 100000)),
        lambda: "%.6f" % rng.uniform(-1e6, 1e6),
        lambda: "+%d" % rng.randint(0, 999),
        lambda: "%.3e" % rng.uniform(-1e9, 1e9),
        lambda: "1000000000.000000",
        lambda: "0.%06d" % rng.randint(0, 999999),
    ]
    return rng.choice(forms)()


def text_line(rng, length):
    return "".join(rng.choice(PRINTABLE) for _ in range(length)).replace("\\n", "\\ n")


def write(seed, template_path, definition_path, expected_path):
    rng = random.Random(seed)
    keys = []
    for i in range(rng.randint(20, 60)):
        name = "K%d%s" % (i, rng.choice(["", "2k", "Max", "_x"]))
        if rng.random() < 0.3:
            keys.append((name, "string", 1))
        else:
            keys.append((name, "number", rng.randint(1, 12)))
    with open(template_path, "w", newline="") as t:
        t.write("[Head]\r\n")
        for name, kind, count in keys:
            t.write(name + "\r\n")
            if kind == "string":
                t.write('"default of %s"\r\n' % name)
            else:
                for _ in range(count):
                    t.write("0\r\n")
        t.write("Appendix of the template\r\nNever\r\n1\r\n")
    expected = {}
    order = list(keys)
    rng.shuffle(order)
    lines = []
    for name, kind, count in order:
        if rng.random() < 0.15:  # left out: the template's default comes back
            expected[name] = ["default of %s" % name] if kind == "string" else ["0"] * count
            continue
        lines.append(name)
        if kind == "string":
            parts = [text_line(rng, rng.randint(0, 80)).strip('"') for _ in range(rng.randint(1, 4))]
            parts = [p.replace('"', "'") for p in parts]
            lines.append('"' + "\r\n".join(parts) + '"')
            expected[name] = ["\n".join(parts)]
        else:
            values = [number(rng) for _ in range(count)]
            lines.extend(values)
            expected[name] = values
    appendix = ""
    if rng.random() < 0.7:
        appendix = "[Appendix]\r\n" + "".join(text_line(rng, rng.randint(0, 200)) + "\r\n" for _ in range(rng.randint(1, 300)))
    with open(definition_path, "w", newline="", encoding="latin-1") as d:
        d.write("\r\n".join(lines) + "\r\n" + appendix)
    with open(expected_path, "w") as e:
        json.dump({"order": [k[0] for k in keys], "values": expected, "appendix": appendix}, e)


def read(path):
    """Entries of a written definition file, by the format's rules."""
    data = open(path, "rb").read().decode("latin-1")
    at = data.find("[Appendix")
    body, appendix = (data, "") if at < 0 else (data[:at], data[at:])
    entries, order, current = {}, [], None
    lines = body.split("\r\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        if line[:1].isalpha():
            current = line.split()[0]
            order.append(current)
            entries[current] = []
        elif line[:1] == '"':
            parts = [line[1:]]
            while '"' not in parts[-1]:
                i += 1
                parts.append(lines[i])
            parts[-1] = parts[-1][: parts[-1].index('"')]
            entries[current].append("\n".join(parts))
        elif line[:1] in "0123456789+-." and line:
            entries[current].append(line.split()[0])
        i += 1
    return order, entries, appendix


def check(expected_path, written_path):
    expected = json.load(open(expected_path))
    order, entries, appendix = read(written_path)
    problems = []
    if order != expected["order"]:
        problems.append("key order differs")
    for key, values in expected["values"].items():
        if entries.get(key) != values:
            problems.append("%s: %r != %r" % (key, entries.get(key), values))
    if appendix != expected["appendix"]:
        problems.append("appendix differs (%d / %d bytes)" % (len(appendix), len(expected["appendix"])))
    print("\n".join(problems) if problems else "ok")


if sys.argv[1] == "write":
    write(int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5])
else:
    check(sys.argv[2], sys.argv[3])
