#!/usr/bin/env python3
"""Decodes NMEA sentences with pynmea2, as an independent reference.

Usage: nmea_reference.py INPUT OUTPUT

INPUT holds one sentence per line. OUTPUT gets one line per sentence:
space-separated key=value pairs, every value a number (characters as their
code, times as seconds of the day, dates as yyyymmdd), a text as "s" and the
hexadecimal codes of its bytes, or "none" for an empty field. A sentence
pynmea2 cannot parse gives a line "error=<reason>".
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


def num(value):
    """A field pynmea2 converted (Decimal, float, int) or left as text."""
    if value is None or value == '':
        return None
    return float(value)


def text(value):
    return value if value else None


def signed(value, direction):
    value = num(value)
    return -value if value is not None and direction == 'W' else value


def latitude(msg):
    return msg.latitude if msg.lat else None


def longitude(msg):
    return msg.longitude if msg.lon else None


def decode(msg):
    if isinstance(msg, pynmea2.ProprietarySentence):
        if msg.manufacturer == 'RDI' and raw(msg, 0) == 'D':
            return {'pitch': num(msg.pitch), 'roll': num(msg.roll), 'heading': num(msg.heading)}
        # ---- receiver position: GGK ----
        if msg.manufacturer == 'TNL' and msg.sentence_type == 'GGK':
            date = msg.datestamp  # read as day, month, year: the sent month is its day
            height = msg.height
            return {
                'time': seconds_of_day(msg.timestamp), 'lat': latitude(msg), 'lon': longitude(msg),
                'date': None if not date else date.year * 10000 + date.day * 100 + date.month,
                'quality': num(msg.quality), 'satellites': num(msg.num_sats), 'dop': num(msg.dop),
                # pynmea2 keeps the field as text, "EHT" and the number
                'height': float(height[3:]) if height and height.startswith('EHT') else None,
            }
        # ---- end GGK ----
        raise ValueError('unexpected proprietary sentence P' + msg.manufacturer)
    kind = msg.sentence_type
    if kind == 'DBT':
        return {'feet': num(msg.depth_feet), 'metres': num(msg.depth_meters), 'fathoms': num(msg.depth_fathoms)}
    if kind == 'DPT':
        return {'depth': num(msg.depth), 'offset': num(msg.offset), 'range': num(msg.range)}
    if kind in ('HDT', 'HDM'):
        return {'heading': num(msg.heading)}
    if kind == 'HDG':
        return {
            'heading': num(msg.heading), 'deviation': signed(msg.deviation, msg.dev_dir),
            'variation': signed(msg.variation, msg.var_dir),
        }
    if kind == 'ROT':
        return {'rate': num(msg.rate_of_turn), 'status': char(msg.status)}
    if kind == 'MWD':
        return {
            'dirtrue': num(msg.direction_true), 'dirmag': num(msg.direction_magnetic),
            'knots': num(msg.wind_speed_knots), 'mps': num(msg.wind_speed_meters),
        }
    if kind == 'MWV':
        return {
            'angle': num(msg.wind_angle), 'reference': char(msg.reference), 'speed': num(msg.wind_speed),
            'units': char(msg.wind_speed_units), 'status': char(msg.status),
        }
    if kind == 'VBW':
        return {
            'waterlon': num(msg.lon_water_spd), 'watertrans': num(msg.trans_water_spd),
            'waterstatus': char(msg.data_validity_water_spd), 'groundlon': num(msg.lon_grnd_spd),
            'groundtrans': num(msg.trans_grnd_spd), 'groundstatus': char(msg.data_validity_grnd_spd),
        }
    if kind == 'VHW':
        return {
            'headtrue': num(msg.heading_true), 'headmag': num(msg.heading_magnetic),
            'knots': num(msg.water_speed_knots), 'kmh': num(msg.water_speed_km),
        }
    if kind == 'VTG':
        return {
            'coursetrue': num(msg.true_track), 'coursemag': num(msg.mag_track),
            'knots': num(msg.spd_over_grnd_kts), 'kmh': num(msg.spd_over_grnd_kmph), 'mode': char(msg.faa_mode),
        }
    if kind == 'TLL':
        return {
            'target': num(msg.target_number), 'lat': latitude(msg), 'lon': longitude(msg),
            'name': text(msg.target_name), 'time': seconds_of_day(msg.timestamp),
            'status': char(msg.target_status), 'reference': char(msg.reference),
        }
    if kind == 'TTM':
        return {
            'target': num(msg.target_number), 'distance': num(msg.distance), 'bearing': num(msg.bearing),
            'bearingunits': char(msg.brg_ref), 'speed': num(msg.speed), 'course': num(msg.cog),
            'courseunits': char(msg.cog_unit), 'cpadistance': num(msg.dist_cpa), 'cpatime': num(msg.time_cpa),
            'speedunits': char(msg.dist_unit), 'name': text(msg.name), 'status': char(msg.status),
            'reference': char(msg.reference), 'time': seconds_of_day(msg.timestamp),
            'acquisition': char(msg.acquisition),
        }
    if kind == 'TXT':
        return {'count': number(msg.num_msg, int), 'number': number(msg.msg_num, int), 'text': text(msg.msg_type)}
    if kind == 'XDR':
        return {'type': char(msg.type), 'value': num(msg.value), 'unit': char(msg.units), 'name': text(msg.id)}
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


def show(value):
    if value is None:
        return 'none'
    if isinstance(value, str):
        return 's' + value.encode('latin-1').hex()
    return repr(value)


def main():
    source, target = sys.argv[1], sys.argv[2]
    with open(source, encoding='ascii', newline='') as lines, open(target, 'w', encoding='ascii') as out:
        for line in lines:
            line = line.rstrip('\r\n')
            try:
                values = decode(pynmea2.parse(line, check=True))
                out.write(' '.join('%s=%s' % (k, show(v)) for k, v in values.items()))
            except Exception as error:  # reported to the test, which fails on it
                out.write('error=' + type(error).__name__)
            out.write('\n')


if __name__ == '__main__':
    main()
