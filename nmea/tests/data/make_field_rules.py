#!/usr/bin/python3
"""Time, date and local-zone fields inside and outside NMEA 0183's forms
(hhmmss.ss with hour 00-23 and minute and second 00-59, ddmmyy and dd,mm,yyyy
days of the calendar, zone hours 00 to +-13 and minutes 00-59) in RMC, GGA,
GLL and ZDA sentences with their checksums, and the time, date and zone
pynmea2 (Debian's python3-nmea2, 1.15) and Python's datetime make of them, for
the library's table test (test_nmea_field_rules.cpp).

Made with: /usr/bin/python3 nmea/tests/data/make_field_rules.py > nmea/tests/data/field_rules_pynmea2.txt

Each output line: legend<TAB>sentence<TAB>time=hh:mm:ss.ffffff;date=yyyy-mm-dd;zone=minutes
with a key left empty where pynmea2 gives no time, date or zone (datetime
refuses the day, or the field is no number).
"""
import datetime
from functools import reduce

import pynmea2


def sentence(body):
    checksum = reduce(lambda a, c: a ^ ord(c), body, 0)
    return f"${body}*{checksum:02X}"


def rmc(time="123519", date="230394"):
    return sentence(f"GPRMC,{time},A,4807.038,N,01131.000,E,022.4,084.4,{date},003.1,W")


def gga(time):
    return sentence(f"GPGGA,{time},4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")


def gll(time):
    return sentence(f"GPGLL,4916.45,N,12311.12,W,{time},A")


def zda(date="11,03,2004", zone="-05,30"):
    return sentence(f"GPZDA,160012.71,{date},{zone}")


CASES = [
    ("rmc time", rmc()),
    ("rmc time with decimals", rmc("123519.29")),
    ("rmc time 23:59:59.99", rmc("235959.99")),
    ("rmc hour 99", rmc("993519")),
    ("rmc hour 24", rmc("240000")),
    ("rmc minute 60", rmc("126019")),
    ("rmc second 60", rmc("123560")),
    ("rmc time -12351", rmc("-12351")),
    ("rmc time 12351a", rmc("12351a")),
    ("rmc time of four digits", rmc("1235")),
    ("rmc time point without decimals", rmc("123519.")),
    ("rmc time 123519.5x", rmc("123519.5x")),
    ("gga hour 99", gga("993519")),
    ("gga time -12351", gga("-12351")),
    ("gga time 12351a", gga("12351a")),
    ("gll time 12351a", gll("12351a")),
    ("gll minute 60", gll("226044")),
    ("rmc date 29 February 2024", rmc(date="290224")),
    ("rmc date 32 March", rmc(date="320394")),
    ("rmc date month 13", rmc(date="231394")),
    ("rmc date 30 February", rmc(date="300224")),
    ("rmc date 29 February 2009", rmc(date="290209")),
    ("rmc date day 0", rmc(date="000394")),
    ("rmc date month 0", rmc(date="230094")),
    ("rmc date 23039a", rmc(date="23039a")),
    ("rmc date of seven digits", rmc(date="2303944")),
    ("zda date", zda()),
    ("zda date 29 February 2024", zda("29,02,2024")),
    ("zda date 32 March", zda("32,03,2004")),
    ("zda date month 13", zda("11,13,2004")),
    ("zda date 30 February", zda("30,02,2024")),
    ("zda date 29 February 2009", zda("29,02,2009")),
    ("zda date 1a", zda("1a,03,2004")),
    ("zda zone -13,59", zda(zone="-13,59")),
    ("zda zone 13,00", zda(zone="13,00")),
    ("zda zone 99 h", zda(zone="99,00")),
    ("zda zone 24 h", zda(zone="24,00")),
    ("zda zone 14 h", zda(zone="14,00")),
    ("zda zone -14 h", zda(zone="-14,00")),
    ("zda zone 1.0e11 h", zda(zone="1.0e11,00")),
    ("zda zone 05.5 h", zda(zone="05.5,00")),
    ("zda zone minutes 60", zda(zone="05,60")),
    ("zda zone minutes 99", zda(zone="05,99")),
    ("zda zone minutes 30.5", zda(zone="05,30.5")),
]


def text(value):
    if isinstance(value, datetime.time):
        return value.strftime("%H:%M:%S.%f")
    if isinstance(value, datetime.date):
        return value.isoformat()
    return ""  # pynmea2 hands the field back as text: no time or date


print("# pynmea2 1.15 (Debian python3-nmea2) and datetime; see make_field_rules.py")
for legend, s in CASES:
    parsed = pynmea2.parse(s, check=True)
    values = [f"time={text(getattr(parsed, 'timestamp', None))}"]
    if parsed.sentence_type == "RMC":
        values.append(f"date={text(parsed.datestamp)}")
    if parsed.sentence_type == "ZDA":
        try:
            values.append(f"date={parsed.datestamp.isoformat()}")
        except (ValueError, TypeError):
            values.append("date=")
        try:
            values.append(f"zone={parsed.tzinfo.utcoffset(None).total_seconds() / 60:g}")
        except TypeError:
            values.append("zone=")
    print(f"{legend}\t{s}\t{';'.join(values)}")
