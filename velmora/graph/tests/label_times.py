# Times of the run-time's base (seconds from 1 January 1900, UTC) for dates
# given as "YYYY-MM-DD HH:MM:SS" arguments, one per line, and with -f FORMAT
# the UTC text of such a time given in seconds: the tests' independent
# expectations.
import calendar
import sys
import time

BASE = 2208988800

args = sys.argv[1:]
if args and args[0] == "-f":
    fmt = args[1]
    for a in args[2:]:
        print(time.strftime(fmt, time.gmtime(int(a) - BASE)))
else:
    for a in args:
        print(calendar.timegm(time.strptime(a, "%Y-%m-%d %H:%M:%S")) + BASE)
