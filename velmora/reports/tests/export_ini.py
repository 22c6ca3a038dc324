#!/usr/bin/env python3
"""Reads an ini file as an independent reader would and prints it one entry
a line: "S<TAB>section" in file order, then "K<TAB>section<TAB>key<TAB>value"
in file order. With --unescape the values lose the escapes the program's ini
access writes ("\\\\", "\\"", "\\t", "\\n", "\\r", "\\xhh"). A section given
twice fails the reader, as it would fail a macro."""
import configparser
import re
import sys


def unescape(text):
    table = {"\\": "\\", '"': '"', "t": "\t", "n": "\n", "r": "\r"}

    def one(match):
        body = match.group(1)
        if body[0] == "x":
            return chr(int(body[1:], 16))
        return table[body]

    return re.sub(r'\\(x[0-9a-fA-F]{2}|[\\"tnr])', one, text)


def main():
    path = sys.argv[1]
    raw = "--unescape" not in sys.argv[2:]
    parser = configparser.RawConfigParser(strict=True, interpolation=None, delimiters=("=",),
                                          comment_prefixes=(";",), inline_comment_prefixes=None,
                                          empty_lines_in_values=False)
    parser.optionxform = str
    with open(path, encoding="latin-1") as handle:
        parser.read_file(handle)
    out = []
    for section in parser.sections():
        out.append("S\t" + section)
    for section in parser.sections():
        for key, value in parser.items(section):
            if len(value) >= 2 and value[0] == '"' and value[-1] == '"' and not raw:
                value = value[1:-1]
            out.append("K\t%s\t%s\t%s" % (section, key, value if raw else unescape(value)))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
