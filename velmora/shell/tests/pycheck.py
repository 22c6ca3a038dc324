#!/usr/bin/env python3
"""Independent answers for the shell tests, from Python's standard library.

  leap FIRST LAST          years of FIRST..LAST that calendar.isleap accepts
  halfhours YEAR           every half hour of YEAR: "Y M D h m s seconds-since-1900"
                           (calendar.timegm + 2208988800)
  ini PATH                 "section|key|value" for every item, case kept (none without a file)
  unescape TEXT            the hex bytes of TEXT decoded with unicode_escape
  profreport OUT TOTAL SELF SELFCOUNT NAME:TIME:CALLS...
                           the profiler report of those events, written by
                           % formatting with CR LF line ends
  pdfpages PDF             the number of pages of a PDF file (its "/Type /Page" objects)
  quantile N K             statistics.quantiles(range(N), n=K, method="inclusive")[-1]
"""
import calendar
import codecs
import configparser
import re
import statistics
import sys
import time


def main():
    command, args = sys.argv[1], sys.argv[2:]
    if command == "leap":
        print(" ".join(str(y) for y in range(int(args[0]), int(args[1]) + 1) if calendar.isleap(y)))
    elif command == "halfhours":
        year = int(args[0])
        start = calendar.timegm((year, 1, 1, 0, 0, 0))
        end = calendar.timegm((year + 1, 1, 1, 0, 0, 0))
        for t in range(start, end, 1800):
            g = time.gmtime(t)
            print(g.tm_year, g.tm_mon, g.tm_mday, g.tm_hour, g.tm_min, g.tm_sec, t + 2208988800)
    elif command == "ini":
        parser = configparser.RawConfigParser(strict=True, delimiters=("=",), comment_prefixes=(";",))
        parser.optionxform = str
        try:
            with open(args[0], encoding="latin-1") as f:
                parser.read_file(f)
        except FileNotFoundError:
            pass  # no file: no items
        for section in parser.sections():
            for key, value in parser.items(section):
                print("%s|%s|%s" % (section, key, value))
    elif command == "pdfpages":
        with open(args[0], "rb") as f:
            data = f.read()
        print(len(re.findall(rb"/Type\s*/Page[^s]", data)))
    elif command == "profreport":
        out, total, own, own_count = args[0], int(args[1]), int(args[2]), int(args[3])
        line = "\n%2d   %13d   %14d     %20.2f   %7.2f   %s"
        text = "id   consumed time   count of calls   consumed time per call   percent   event name\n"
        events = [entry.rsplit(":", 2) for entry in args[4:]]
        for i, (name, used, calls) in enumerate(events):
            text += line % (i, int(used), int(calls), int(used) / int(calls), 100.0 * int(used) / total, name)
        text += "\n" + "-" * 93
        text += line % (len(events), own, own_count, own / own_count, 100.0 * own / total, "profiler overhead")
        text += "\n\nTotal time: %6d ms" % total
        with open(out, "wb") as f:
            f.write(text.replace("\n", "\r\n").encode("latin-1"))
    elif command == "quantile":
        print(statistics.quantiles(range(int(args[0])), n=int(args[1]), method="inclusive")[-1])
    elif command == "unescape":
        print(codecs.decode(args[0], "unicode_escape").encode("latin-1").hex())
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()
