#!/usr/bin/env python3
"""The events of a recorder's reply to get_trigger_record_data, read on
their own from the reply text:

  trigger_reply_events.py REPLY

One line per event: its kind letter (low byte of the number), phase (bits
16-23), value, duration in seconds (end - begin, to the nanosecond) and
begin in seconds since 1970, and the begin as a UTC date
"dd.mm.YYYY HH:MM:SS,ffffff".
"""
import sys
import time
import xml.etree.ElementTree as ET


def main():
    root = ET.fromstring(open(sys.argv[1], 'rb').read().rstrip(b'\0'))
    for entity in root.iter('entity'):
        if entity.find('number') is None:
            continue
        number = int(entity.findtext('number'))
        begin = (int(entity.findtext('time/begin/seconds')), int(entity.findtext('time/begin/nanoseconds')))
        end = (int(entity.findtext('time/end/seconds')), int(entity.findtext('time/end/nanoseconds')))
        duration = (end[0] - begin[0]) + (end[1] - begin[1]) / 1e9
        date = time.strftime('%d.%m.%Y %H:%M:%S', time.gmtime(begin[0])) + ',%06d' % (begin[1] // 1000)
        print(chr(number & 0xFF), (number >> 16) & 0xFF, repr(float(entity.findtext('value'))), repr(duration),
              repr(begin[0] + begin[1] / 1e9), date)


main()
