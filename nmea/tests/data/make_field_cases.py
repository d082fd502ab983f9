#!/usr/bin/python3
"""Sentences of the field-walk, control-character and local-zone cases, and of
status, number, unit, year and checksum fields inside and outside NMEA 0183's
sets (status exactly A or V; GGA quality 0-8; stations 0000-1023; courses and
headings in [0, 360); speeds, dilutions, counts, ages and depths not negative;
variations to 180 degrees; the unit letters each sentence defines; ZDA's
four-digit years; checksum digits in either case), with their checksums, and
what Debian's python3-nmea2 (pynmea2 1.15) reads from them, for the library's
table test (test_nmea_fields.cpp).

Two kinds of sentence are a receiver's own: the Magellan eXplorist 110's GLL
with the mode letter "N" in its status field (from gpsd's regression log of
that receiver, as the sentence was reported), and sentences in the Magellan
EC-10X's style with lower-case checksum digits (bodies of our own, their
checksums computed here).

Made with: /usr/bin/python3 nmea/tests/data/make_field_cases.py > nmea/tests/data/field_cases_pynmea2.txt

Each output line: legend<TAB>sentence<TAB>key=value;... as pynmea2 reads it
(empty when pynmea2 refuses the sentence), and for a receiver's line from
gpsd's regression logs <TAB>key=value;... of gpsd's .chk decoding. Bytes below 0x20 and from 0x7F on
are written as \\xHH. Times are hh:mm:ss.ffffff, positions in degrees, empty
fields as "", and a key empty where pynmea2 cannot convert its field. For ZDA
also pynmea2's UTC offset in minutes from its tzinfo.
"""
import datetime
from functools import reduce

import pynmea2


def checksum(body):
    return reduce(lambda a, c: a ^ ord(c), body, 0)


def sentence(body):
    return f"${body}*{checksum(body):02X}"


def lower(body):
    """The checksum in lower-case hex digits; the body must give a letter."""
    digits = f"{checksum(body):02x}"
    assert any(c in "abcdef" for c in digits), body
    return f"${body}*{digits}"


def gga(quality="1", sats="08", hdop="0.9", alt="545.4", alt_unit="M", sep="46.9", sep_unit="M", age="",
        station="", lat="4807.038"):
    return sentence(f"GPGGA,123519,{lat},N,01131.000,E,{quality},{sats},{hdop},{alt},{alt_unit},{sep},{sep_unit},"
                    f"{age},{station}")


def rmc(status="A", speed="022.4", course="084.4", variation="003.1", sense="W"):
    return sentence(f"GPRMC,123519,{status},4807.038,N,01131.000,E,{speed},{course},230394,{variation},{sense}")


def gll(time="225444", status="A"):
    return sentence(f"GPGLL,4916.45,N,12311.12,W,{time},{status}")


def vtg(fields):
    return sentence(f"GPVTG,{fields}")


def zda(date):
    return sentence(f"GPZDA,160012.71,{date},-05,00")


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
    # Status: exactly "A" is a fix, "V" none, anything else refuses.
    ("gll explorist 110 status N", "$GPGLL,3728.0549,N,12213.8639,W,014413.076,N,V*50"),
    ("gll status A", gll()),
    ("gll status V", gll(status="V")),
    ("gll status v", gll(status="v")),
    ("gll status X", gll(status="X")),
    ("gll status AX", gll(status="AX")),
    ("gll status AV", gll(status="AV")),
    ("gll time 999999 status X", gll("999999", "X")),
    ("rmc status V", rmc("V")),
    ("rmc status v", rmc("v")),
    ("rmc status X", rmc("X")),
    ("rmc status AX", rmc("AX")),
    ("rmc status AV", rmc("AV")),
    ("rmc status empty", rmc("")),
    # GGA's numbers: quality 0-8, counts, dilutions and ages not negative,
    # stations 0-1023, heights in metres and finite.
    ("gga quality 8", gga("8")),
    ("gga quality 9", gga("9")),
    ("gga quality 11", gga("11")),
    ("gga quality -1", gga("-1")),
    ("gga hdop -1.0", gga(hdop="-1.0")),
    ("gga satellites -5", gga(sats="-5")),
    ("gga age -3", gga(age="-3", station="0064")),
    ("gga station 1023", gga(age="3.0", station="1023")),
    ("gga station 1024", gga(age="3.0", station="1024")),
    ("gga station -1", gga(age="3.0", station="-1")),
    ("gga altitude of 400 digits", gga(alt="1" + "0" * 399)),
    ("gga altitude unit F", gga(alt_unit="F")),
    ("gga separation unit F", gga(sep_unit="F")),
    ("gga latitude 4807. without decimals", gga(lat="4807.")),
    # Courses and headings in [0, 360), speeds not negative, variation to 180.
    ("rmc course 359.9", rmc(course="359.9")),
    ("rmc course 360.0", rmc(course="360.0")),
    ("rmc course -0.1", rmc(course="-0.1")),
    ("rmc speed -0.5", rmc(speed="-0.5")),
    ("rmc variation 181", rmc(variation="181.0")),
    ("rmc variation sense X", rmc(sense="X")),
    ("vtg course -5.0", vtg("-5.0,T,034.4,M,005.5,N,010.2,K")),
    ("vtg magnetic 360.0", vtg("054.7,T,360.0,M,005.5,N,010.2,K")),
    ("vtg speed -0.5", vtg("054.7,T,034.4,M,-0.5,N,010.2,K")),
    ("vtg unit letters swapped", vtg("054.7,N,034.4,M,005.5,T,010.2,K")),
    ("vtg km/h 01x0.2", vtg("054.7,T,034.4,M,005.5,N,01x0.2,K")),
    ("vtg in range", vtg("054.7,T,034.4,M,005.5,N,010.2,K")),
    ("hdt 1000", sentence("GPHDT,1000.0,T")),
    ("hdt 360.0", sentence("GPHDT,360.0,T")),
    ("hdt 359.9", sentence("GPHDT,359.9,T")),
    ("dbt -5 m", sentence("SDDBT,16.4,f,-5.0,M,2.7,F")),
    ("dbt unit X", sentence("SDDBT,16.4,f,5.0,X,2.7,F")),
    ("dbt in range", sentence("SDDBT,16.4,f,5.0,M,2.7,F")),
    # ZDA's year has four digits and is taken as it stands; there is no year 0.
    ("zda year 0001", zda("01,01,0001")),
    ("zda year 0094", zda("04,07,0094")),
    ("zda year 0000", zda("01,01,0000")),
    ("zda year 2004", zda("11,03,2004")),
    # NMEA 0183 2.3's mode indicator: RMC's behind the variation's letter,
    # or in its place where a receiver leaves the letter out (the Saab R4's
    # and Motorola T805's lines from gpsd's logs), or behind an empty
    # variation and letter; "N", not valid, is no fix and no course or
    # speed, in RMC, GLL and VTG alike; "E", estimated, is no course or speed
    # in VTG (gpsd's processVTG takes none) and a fix in RMC (gpsd's RMC
    # handling keeps it); an empty or left-out GLL status is no fix.
    # pynmea2 1.15 takes RMC's 11th field for the variation's letter and
    # GLL's status alone for the fix: gpsd's .chk decodings (GPSD below)
    # stand beside those rows.
    ("saab r4 rmc mode in the variation's letter field",
     "$GPRMC,130711.00,A,5012.790800,N,00806.879600,W,0.5,3.0,010611,,A*6A"),
    ("motorola t805 rmc mode behind variation 0",
     "$GPRMC,212632.000,A,4839.9411,N,00214.9065,E,0.00,,181207,0,A*61"),
    ("motorola t805 rmc course and mode",
     "$GPRMC,212614.879,A,4839.9488,N,00214.8863,E,0.56,344.41,181207,0,A*77"),
    ("motorola t805 rmc no fix, mode N", "$GPRMC,212607.891,V,,,,,,,181207,0,N*5C"),
    ("rmc variation without its letter", sentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,")),
    ("rmc status A, mode N", sentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W,N")),
    ("rmc mode A behind an empty variation and letter",
     "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,,,A*7C"),
    ("rmc mode N behind an empty variation and letter",
     sentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,,,N")),
    ("rmc status A, mode E", sentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W,E")),
    ("saab r4 gll mode D", "$GPGLL,5012.790800,N,00806.879600,W,130711,A,D*5B"),
    ("gll time and an empty status", "$GPGLL,4807.038,N,01131.000,E,123519.00,*4A"),
    ("gll status A, mode N", "$GPGLL,4807.038,N,01131.000,E,123519.00,A,N*69"),
    ("vtg mode N", "$GPVTG,084.4,T,077.8,M,022.4,N,041.5,K,N*28"),
    ("mtk-3301 vtg mode N", "$GPVTG,0.00,T,,M,0.052,N,0.097,K,N*3B"),
    ("saab r4 vtg mode D", "$GPVTG,3.0,T,,,0.50,N,,,D*16"),
    ("vtg mode E", vtg("084.4,T,077.8,M,022.4,N,041.5,K,E")),
    # A count beyond the int range is refused, never saturated.
    ("gga satellites of 11 digits", gga(sats="12345678901")),
    ("gga satellites of 400 digits", gga(sats="9" * 400)),
    # What the library writes from records beyond a field's bound (see
    # test_nmea_fields.cpp for the records): the field left empty, no fix
    # where the position is beyond its field.
    ("writer gga longitude 181", sentence("GPGGA,123519.00,4807.038000,N,,,0,08,1.0,00545.400,M,00046.900,M,,")),
    ("writer gga quality 10",
     sentence("GPGGA,123519.00,4807.038000,N,01131.000000,E,,08,1.0,00545.400,M,00046.900,M,,")),
    ("writer rmc speed -0.5, variation 181", sentence("GPRMC,123519.00,A,4807.038000,N,01131.000000,E,,84.4,230394,,")),
    ("writer vtg speed -0.5", sentence("GPVTG,54.2,T,,M,,N,,K")),
    # Lower-case checksum digits, as the Magellan EC-10X sends them.
    ("ec-10x gga lower-case checksum", lower("GPGGA,183738,3907.356,N,12102.482,W,1,05,1.6,646.4,M,-24.1,M,,")),
    ("ec-10x rmc lower-case checksum", lower("GPRMC,183738,A,3907.482,N,12102.436,W,000.0,015.5,080301,015.5,E")),
    ("ec-10x gll lower-case checksum", lower("GPGLL,3907.3600,N,12102.4790,W,183739,A")),
    ("ec-10x gga wrong lower-case checksum",
     "$GPGGA,183738,3907.356,N,12102.482,W,1,05,1.6,646.4,M,-24.1,M,,*" +
     f"{checksum('GPGGA,183738,3907.356,N,12102.482,W,1,05,1.6,646.4,M,-24.1,M,,') ^ 0x01:02x}"),
]

# gpsd's decodings of the receivers' lines, from its regression logs'
# .chk files (test/daemon/<log>.chk in gpsd's repository): the TPV report
# that follows the line, or none where the line gives no report.
GPSD = {
    "saab r4 rmc mode in the variation's letter field":
        "source=saab-r4.log.chk;mode=2;lat=50.213180000;lon=-8.114660000;track=3.0000;speed=0.257",
    "motorola t805 rmc mode behind variation 0":
        "source=motorola-t805.log.chk;mode=3;lat=48.665685000;lon=2.248441667;track=0.0000;speed=0.000",
    "motorola t805 rmc course and mode":
        "source=motorola-t805.log.chk;mode=3;lat=48.665813333;lon=2.248105000;track=344.4100;speed=0.288",
    "motorola t805 rmc no fix, mode N": "source=motorola-t805.log.chk;report=none",
    "saab r4 gll mode D": "source=saab-r4.log.chk;mode=2;lat=50.213180000;lon=-8.114660000",
}

KEYS = {
    "GGA": ["timestamp", "latitude", "longitude", "gps_qual", "num_sats", "horizontal_dil", "altitude",
            "geo_sep", "age_gps_data", "ref_station_id", "altitude_units", "geo_sep_units", "lat"],
    "RMC": ["timestamp", "status", "latitude", "longitude", "spd_over_grnd", "true_course", "datestamp",
            "mag_variation", "mag_var_dir", "is_valid"],
    "VTG": ["true_track", "mag_track", "spd_over_grnd_kts", "spd_over_grnd_kmph", "true_track_sym",
            "mag_track_sym", "spd_over_grnd_kts_sym", "spd_over_grnd_kmph_sym", "faa_mode"],
    "GLL": ["latitude", "longitude", "timestamp", "status", "is_valid", "faa_mode"],
    "HDT": ["heading", "hdg_true"],
    "ZDA": ["timestamp", "day", "month", "year", "local_zone", "local_zone_minutes", "datestamp"],
    "DBT": ["depth_feet", "unit_feet", "depth_meters", "unit_meters", "depth_fathoms", "unit_fathoms"],
}


def text(value):
    if value is None:
        return ""
    if isinstance(value, datetime.time):
        return value.strftime("%H:%M:%S.%f")
    if isinstance(value, datetime.date):
        return value.isoformat()
    return value if isinstance(value, str) else str(value)


def attribute(parsed, key):
    try:
        return text(getattr(parsed, key, None))
    except (ValueError, TypeError):
        return ""  # pynmea2 cannot convert the field (ZDA's year 0)


def escaped(s):
    return "".join(f"\\x{ord(c):02X}" if ord(c) < 0x20 or ord(c) >= 0x7F else c for c in s)


print("# pynmea2 1.15 (Debian python3-nmea2) readings; see make_field_cases.py")
for legend, s in CASES:
    try:
        parsed = pynmea2.parse(s, check=True)
        values = ";".join(f"{key}={attribute(parsed, key)}" for key in KEYS[parsed.sentence_type])
        if parsed.sentence_type == "ZDA":
            try:  # pynmea2 adds the minutes with their own sign only
                offset = parsed.tzinfo.utcoffset(None).total_seconds() / 60
            except TypeError:
                offset = None
            values += f";utc_offset_minutes={text(offset)}"
    except (pynmea2.ParseError, ValueError, TypeError, AttributeError):
        values = ""
    gpsd = f"\t{GPSD[legend]}" if legend in GPSD else ""
    print(f"{legend}\t{escaped(s)}\t{escaped(values)}{gpsd}")
