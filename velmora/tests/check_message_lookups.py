#!/usr/bin/env python3
"""Finds statements that hold two message texts of LRST/LRS at once.

The lookups return one shared buffer that the next lookup overwrites, so two
of them as arguments of one call (or operands of one expression) show one
text twice, whichever the compiler evaluates last. A statement passes when
each text is copied (a declarator of its own) before the next is looked up,
or when only one of the lookups can run (the branches of ?:).

  check_message_lookups.py folder...   lists the statements that fail (status 1)
  check_message_lookups.py --self-test the checker against its own cases
"""
import pathlib
import re
import sys

LOOKUP = re.compile(r"\bLRST?\s*\(")


def strip_comments_and_strings(text):
    """The text with comments and literals blanked (line breaks kept)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * max(0, j - i - 2) + (c if j - i >= 2 else ""))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def lookup_places(statement):
    """For each lookup: its frames from the statement's level inwards, each
    (frame id, operand, branch). Operands are split by "," and "+" (and "<<"),
    branches by "?" and ":"; a comma at the statement's level separates
    declarators or comma operands, which run one after the other."""
    places = []
    frames = [[0, 0, 0, False]]  # id, operand, branch, a std::string made here
    next_id = 1
    i, n = 0, len(statement)
    while i < n:
        if LOOKUP.match(statement, i):
            places.append([tuple(f) for f in frames])
        c = statement[i]
        two = statement[i:i + 2]
        if c in "([":
            copy = c == "(" and re.search(r"std::string\s*$", statement[:i]) is not None
            frames.append([next_id, 0, 0, copy])
            next_id += 1
        elif c in ")]":
            if len(frames) > 1:
                frames.pop()
        elif two == "::":
            i += 2
            continue
        elif two in ("++", "+=", "->"):
            i += 2
            continue
        elif c == "," and len(frames) == 1:
            frames[-1][2] += 1
        elif c == "," or c == "+" or two == "<<":
            frames[-1][1] += 1
            frames[-1][2] = 0
            if two == "<<":
                i += 2
                continue
        elif c in "?:":
            frames[-1][2] += 1
        i += 1
    return places


def conflicts(a, b):
    """Whether two lookups' texts can be alive together. A text copied into a
    std::string at once is safe: each argument is evaluated whole before
    another begins."""
    if a[-1][3] and b[-1][3]:
        return False
    k = 0
    while k < len(a) and k < len(b) and a[k][0] == b[k][0]:
        k += 1
    shared_a, shared_b = a[k - 1], b[k - 1]
    if shared_a[1] == shared_b[1] and shared_a[2] != shared_b[2]:
        return False  # exclusive branches, or declarators one after the other
    return True


def bad_statement(statement):
    places = lookup_places(statement)
    return any(conflicts(places[i], places[j]) for i in range(len(places)) for j in range(i + 1, len(places)))


def statements(source):
    """(line, statement) of the source, split at ; { and }."""
    text = strip_comments_and_strings(source)
    start = 0
    for m in re.finditer(r"[;{}]", text):
        piece = text[start:m.end()]
        if len(LOOKUP.findall(piece)) >= 2:
            lead = len(piece) - len(piece.lstrip())
            yield text.count("\n", 0, start + lead) + 1, " ".join(piece.split())
        start = m.end()


CASES = [
    # statement, holds two texts at once
    ('MessagePopup(LRST(1.001f), LRST(1.002f));', True),
    ('MessagePopup(LRST(t), std::string(LRST(x)).c_str());', True),
    ('std::string s = std::string(LRST(0.034f)) + " " + LRST(0.035f);', True),
    ('int d = CreateProgressTextDialog(LRST(38.001f), nullptr, 0, LRST(38.002f));', True),
    ('f(LRS(5, 1), c ? LRS(5, 2) : "");', True),
    ('f(std::string(LRS(5, 1)), LRS(5, 2));', True),
    ('out << LRST(1.0f) << LRST(2.0f);', True),
    ('const std::string title = LRST(1.001f), text = LRST(1.002f);', False),
    ('const std::string s = m == 1 ? LRS(5, 13) : m == 2 ? "" : LRS(5, 14);', False),
    ('int p = full ? Laden(LRST(13.011f), 3) : Laden(LRST(13.012f), 3);', False),
    ('MessagePopup(title.c_str(), LRST(1.002f));', False),
    ('f(std::string(LRS(5, 1)).c_str(), std::string(LRS(5, 2)).c_str());', False),
    ('std::string i = LRST(0.034f); i += std::string(" ") + LRST(0.035f);', False),
]


def self_test():
    failed = 0
    for statement, expected in CASES:
        if any(bad_statement(s) for _, s in statements(statement)) != expected:
            print(f"checker wrong on: {statement} (expected {'bad' if expected else 'good'})")
            failed = 1
    return failed


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    found = 0
    for folder in argv[1:]:
        for path in sorted(pathlib.Path(folder).rglob("*.cpp")):
            if "tests" in path.parts or "fuzz" in path.parts:
                continue
            source = path.read_text(errors="replace")
            # Each statement on its own: a file's other statements never pair.
            for line, statement in statements(source):
                if bad_statement(statement):
                    print(f"{path}:{line}: two message texts at once: {statement[:160]}")
                    found = 1
    return found


if __name__ == "__main__":
    sys.exit(main(sys.argv))
