#!/usr/bin/env python3
"""Decodes NMEA sentences with pynmea2, as an independent reference.

Usage: nmea_reference.py INPUT OUTPUT

INPUT holds one sentence per line. OUTPUT gets one line per sentence:
space-separated key=value pairs, every value a number (characters as their
code, times as seconds of the day, dates as yyyymmdd) or "none" for an empty
field. A sentence pynmea2 cannot parse gives a line "error=<reason>".
"""
import sys

import pynmea2

# GNSS mode characters as qualities; anything else is "not valid".
MODE_QUALITY = {'A': 1, 'D': 2, 'P': 3, 'R': 4, 'F': 5, 'E': 6, 'M': 7, 'S': 8}
NAV_STATUS = {'S': 0, 'C': 1, 'U': 2}


def seconds_of_day(t):
    if t is None or isinstance(t, str):
        return None
    return t.hour * 3600 + t.minute * 60 + t.second + t.microsecond / 1e6


def number(text, kind=float):
    if text is None or text == '':
        return None
    return kind(text)


def char(text):
    return ord(text[0]) if text else None


def raw(msg, index):
    return msg.data[index] if index < len(msg.data) else ''


def latitude(msg):
    return msg.latitude if msg.lat else None


def longitude(msg):
    return msg.longitude if msg.lon else None


def decode(msg):
    kind = msg.sentence_type
    if kind == 'GGA':
        return {
            'time': seconds_of_day(msg.timestamp), 'lat': latitude(msg), 'lon': longitude(msg),
            'quality': msg.gps_qual, 'satellites': number(msg.num_sats, int),
            'hdop': number(msg.horizontal_dil), 'altitude': msg.altitude,
            'separation': number(msg.geo_sep), 'age': number(msg.age_gps_data),
            'station': number(msg.ref_station_id, int),
        }
    if kind == 'GLL':
        return {
            'lat': latitude(msg), 'lon': longitude(msg), 'time': seconds_of_day(msg.timestamp),
            'status': char(msg.status), 'mode': char(msg.faa_mode),
        }
    if kind == 'GNS':
        out = {
            'time': seconds_of_day(msg.timestamp), 'lat': latitude(msg), 'lon': longitude(msg),
            'satellites': number(msg.num_sats, int), 'hdop': number(msg.hdop),
            'altitude': number(msg.altitude), 'separation': number(msg.geo_sep),
            'age': number(msg.age_gps_data), 'station': number(msg.diferential, int),
        }
        modes = msg.mode_indicator
        for slot in range(3):
            if not modes:
                out['mode%d' % slot] = None
            else:
                out['mode%d' % slot] = MODE_QUALITY.get(modes[slot], 0) if slot < len(modes) else 0
        status = raw(msg, 12)
        out['navstatus'] = NAV_STATUS.get(status[0], 3) if status else None
        return out
    if kind == 'GST':
        return {
            'time': seconds_of_day(msg.timestamp), 'rms': msg.rms, 'major': msg.std_dev_major,
            'minor': msg.std_dev_minor, 'orientation': msg.orientation,
            'latsigma': msg.std_dev_latitude, 'lonsigma': msg.std_dev_longitude,
            'altsigma': msg.std_dev_altitude,
        }
    if kind == 'RMC':
        date = msg.datestamp
        variation = number(msg.mag_variation)
        if variation is not None and msg.mag_var_dir == 'W':
            variation = -variation
        return {
            'time': seconds_of_day(msg.timestamp), 'status': char(msg.status),
            'lat': latitude(msg), 'lon': longitude(msg), 'speed': msg.spd_over_grnd,
            'course': msg.true_course,
            'date': None if date is None else date.year * 10000 + date.month * 100 + date.day,
            'variation': variation, 'mode': char(raw(msg, 11)),
        }
    if kind == 'ZDA':
        return {
            'time': seconds_of_day(msg.timestamp), 'day': msg.day, 'month': msg.month,
            'year': msg.year, 'zonehours': msg.local_zone, 'zoneminutes': msg.local_zone_minutes,
        }
    raise ValueError('unexpected sentence type ' + kind)


def main():
    source, target = sys.argv[1], sys.argv[2]
    with open(source, encoding='ascii', newline='') as lines, open(target, 'w', encoding='ascii') as out:
        for line in lines:
            line = line.rstrip('\r\n')
            try:
                values = decode(pynmea2.parse(line, check=True))
                out.write(' '.join('%s=%s' % (k, 'none' if v is None else repr(v)) for k, v in values.items()))
            except Exception as error:  # reported to the test, which fails on it
                out.write('error=' + type(error).__name__)
            out.write('\n')


if __name__ == '__main__':
    main()
