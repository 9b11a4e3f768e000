#!/usr/bin/env python3
"""Reads PASHR attitude sentences with pynmea2, as an independent reference.

Usage: pashr_reference.py INPUT OUTPUT

INPUT holds one sentence per line. OUTPUT gets one line per sentence: the
time as seconds of the day, heading, true-heading mark (1 or 0), roll, pitch,
heave and the roll, pitch and heading accuracies, separated by blanks; or
"error <reason>" when pynmea2 does not read it as an attitude sentence.
"""
import sys

import pynmea2
from pynmea2.types.proprietary.ash import ASHRATT


def main():
    with open(sys.argv[1]) as source, open(sys.argv[2], 'w') as out:
        for line in source:
            try:
                msg = pynmea2.parse(line.strip(), check=True)
                if not isinstance(msg, ASHRATT):
                    raise ValueError(type(msg).__name__)
                t = msg.timestamp
                seconds = t.hour * 3600 + t.minute * 60 + t.second + t.microsecond / 1e6
                # pynmea2 names the heave field "heading".
                values = [seconds, msg.true_heading, 1 if msg.is_true_heading == 'T' else 0, msg.roll, msg.pitch,
                          msg.heading, msg.roll_accuracy, msg.pitch_accuracy, msg.heading_accuracy]
                out.write(' '.join(repr(float(v)) for v in values) + '\n')
            except Exception as e:  # noqa: BLE001 - any failure is reported per line
                out.write('error ' + str(e).replace('\n', ' ') + '\n')


if __name__ == '__main__':
    main()
