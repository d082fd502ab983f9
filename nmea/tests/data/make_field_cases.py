#!/usr/bin/python3
"""Sentences of the field-walk, control-character and local-zone cases, with
their checksums, and what Debian's python3-nmea2 (pynmea2 1.15) reads from
them, for the library's table test (test_nmea_fields.cpp).

Made with: /usr/bin/python3 nmea/tests/data/make_field_cases.py > nmea/tests/data/field_cases_pynmea2.txt

Each output line: legend<TAB>sentence<TAB>key=value;... as pynmea2 reads it
(empty when pynmea2 refuses the sentence). Bytes below 0x20 and from 0x7F on
are written as \\xHH. Times are hh:mm:ss.ffffff, positions in degrees, empty
fields as "". For ZDA also pynmea2's UTC offset in minutes from its tzinfo.
"""
import datetime
from functools import reduce

import pynmea2


def sentence(body):
    checksum = reduce(lambda a, c: a ^ ord(c), body, 0)
    return f"${body}*{checksum:02X}"


CASES = [
    # The checksum is never a field; a left-out last field reads empty.
    ("gga without station", "$GPGGA,130711,5012.790800,N,00806.879600,W,2,,,,,,,*6A"),
    ("gga with station", sentence("GPGGA,130711,5012.790800,N,00806.879600,W,2,07,1.2,101.5,M,47.1,M,3.0,0064")),
    ("gga without age and station", sentence("GPGGA,130711,5012.790800,N,00806.879600,W,2,07,1.2,101.5,M,47.1,M")),
    ("rmc without variation sense", sentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1")),
    ("rmc with all fields", sentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W")),
    ("vtg without km/h unit", sentence("GPVTG,054.7,T,034.4,M,005.5,N,010.2")),
    ("vtg km/h only, unit left out", sentence("GPVTG,,T,034.4,M,,N,010.2")),
    ("gll without status", sentence("GPGLL,4916.45,N,12311.12,W,225444")),
    ("gll with status", sentence("GPGLL,4916.45,N,12311.12,W,225444,A")),
    ("hdt without T", sentence("GPHDT,274.07")),
    ("hdt", sentence("GPHDT,274.07,T")),
    # A control character before the line end refuses the sentence (the
    # XOR checksum does not change for a NUL).
    ("gga with nul in time", sentence("GPGGA,12351\x009,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")),
    ("rmc with nul in time", sentence("GPRMC,12351\x009,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W")),
    ("hdt with nul in heading", sentence("GPHDT,274\x00.07,T")),
    ("gll with nul in latitude", sentence("GPGLL,4916\x00.45,N,12311.12,W,225444,A")),
    ("gga with tab", sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,\t0.9,545.4,M,46.9,M,,")),
    ("hdt with unit separator", sentence("GPHDT,274.07,T\x1f")),
    ("hdt with delete", sentence("GPHDT,274.07\x7f,T")),
    # NMEA 0183 allows printable ASCII only: bytes 0x80-0xFF refuse the
    # sentence as control characters do (pynmea2 keeps them in the field).
    ("gga with 0xB0 in time", sentence("GPGGA,12351\xb09,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")),
    ("rmc with 0xFF in time", sentence("GPRMC,12351\xff9,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W")),
    ("hdt with 0x80 in heading", sentence("GPHDT,274\x80.07,T")),
    ("gll with 0xE9 in latitude", sentence("GPGLL,4916\xe9.45,N,12311.12,W,225444,A")),
    # Positions not in ddmm.mm / dddmm.mm form are refused: decimal degrees
    # as one receiver writes them (pynmea2 gives no latitude for it), too few
    # degree digits, and minutes of 60 or more (which pynmea2 takes as they
    # stand: 4875.000 as 49.25, 8960.000000 as 90.0).
    ("gga decimal degrees", "$GPGGA,161405.680,37.352387,N,121.953086,W,1,10,0.01,-110.342552,M,0.000000,M,,0000,*4E"),
    ("gga minutes 75", sentence("GPGGA,123519,4875.000,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")),
    ("gga power-up minutes 60", sentence("GPGGA,123519,8960.000000,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,")),
    ("gga longitude minutes 60", sentence("GPGGA,123519,4807.038,N,01160.000,E,1,08,0.9,545.4,M,46.9,M,,")),
    ("gll longitude of two degree digits", sentence("GPGLL,4916.45,N,2311.12,W,225444,A")),
    ("rmc decimal degrees", sentence("GPRMC,123519,A,48.1173,N,011.516667,E,022.4,084.4,230394,003.1,W")),
    ("gga no fix, empty position", sentence("GPGGA,123519,,,,,0,00,,,M,,M,,")),
    ("gga minutes 59.9999", sentence("GPGGA,123519,4859.9999,N,01159.9999,E,1,08,0.9,545.4,M,46.9,M,,")),
    # A "*" must be followed by its two hex digits: pynmea2 refuses a cut
    # checksum. These rows are handed without a line end.
    ("hdt cut after one checksum digit", "$HEHDT,274.07,T*1"),
    ("hdt cut at the asterisk", "$HEHDT,274.07,T*"),
    ("gga cut at the asterisk", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*"),
    # Local zone minutes take the hours' sign unless they carry their own.
    ("zda -05,30", sentence("GPZDA,160012.71,11,03,2004,-05,30")),
    ("zda -00,30", sentence("GPZDA,160012.71,11,03,2004,-00,30")),
    ("zda -00,45", sentence("GPZDA,160012.71,11,03,2004,-00,45")),
    ("zda -13,45", sentence("GPZDA,160012.71,11,03,2004,-13,45")),
    ("zda 05,45", sentence("GPZDA,160012.71,11,03,2004,05,45")),
    ("zda +05,30", sentence("GPZDA,160012.71,11,03,2004,+05,30")),
    ("zda -05,-30", sentence("GPZDA,160012.71,11,03,2004,-05,-30")),
    ("zda 05,-30", sentence("GPZDA,160012.71,11,03,2004,05,-30")),
    ("zda -05 without minutes", sentence("GPZDA,160012.71,11,03,2004,-05")),
    ("zda -01,00", sentence("GPZDA,160012.71,11,03,2004,-01,00")),
]

KEYS = {
    "GGA": ["timestamp", "latitude", "longitude", "gps_qual", "num_sats", "horizontal_dil", "altitude",
            "geo_sep", "age_gps_data", "ref_station_id"],
    "RMC": ["timestamp", "status", "latitude", "longitude", "spd_over_grnd", "true_course", "datestamp",
            "mag_variation", "mag_var_dir"],
    "VTG": ["true_track", "mag_track", "spd_over_grnd_kts", "spd_over_grnd_kmph"],
    "GLL": ["latitude", "longitude", "timestamp", "status"],
    "HDT": ["heading", "hdg_true"],
    "ZDA": ["timestamp", "day", "month", "year", "local_zone", "local_zone_minutes"],
}


def text(value):
    if value is None:
        return ""
    if isinstance(value, datetime.time):
        return value.strftime("%H:%M:%S.%f")
    if isinstance(value, datetime.date):
        return value.isoformat()
    return value if isinstance(value, str) else str(value)


def escaped(s):
    return "".join(f"\\x{ord(c):02X}" if ord(c) < 0x20 or ord(c) >= 0x7F else c for c in s)


print("# pynmea2 1.15 (Debian python3-nmea2) readings; see make_field_cases.py")
for legend, s in CASES:
    try:
        parsed = pynmea2.parse(s, check=True)
        values = ";".join(f"{key}={text(getattr(parsed, key, None))}" for key in KEYS[parsed.sentence_type])
        if parsed.sentence_type == "ZDA":
            try:  # pynmea2 adds the minutes with their own sign only
                offset = parsed.tzinfo.utcoffset(None).total_seconds() / 60
            except TypeError:
                offset = None
            values += f";utc_offset_minutes={text(offset)}"
    except (pynmea2.ParseError, ValueError, TypeError, AttributeError):
        values = ""
    print(f"{legend}\t{escaped(s)}\t{escaped(values)}")
