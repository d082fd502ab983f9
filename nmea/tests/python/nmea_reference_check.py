#!/usr/bin/python3
"""The library's sentences read by another NMEA parser (Debian's python3-nmea2).

Runs the nmea tests with HVL_NMEA_SENTENCE_FILE set, so that the reference
table test writes every sentence it formats with the values of its records,
then parses each sentence with pynmea2 (checksum checked) and compares the
values pynmea2 reads with the record's: positions within the printed
precision, time and date, counts, speed and course as printed.

usage: nmea_reference_check.py <nmea_tests program>
"""
import datetime
import os
import subprocess
import sys
import tempfile
from functools import reduce

# Skipped without the parser, or failed when it must be there.
from pynmea2_reference import pynmea2

# Tolerance per key: half a unit of the last printed digit, plus a margin for
# single-precision minutes and binary fractions.
TOLERANCE = {
    "latitude": 1e-7, "longitude": 1e-7,  # six decimals of single-precision minutes
    "altitude": 0.0005, "geo_sep": 0.0005,
    "true_track": 0.05 + 1e-6, "heading": 0.05 + 1e-6, "true_course": 0.05 + 1e-6, "mag_variation": 0.05 + 1e-6,
    "spd_over_grnd_kts": 0.005 + 1e-6, "spd_over_grnd_kmph": 0.005 + 1e-6, "spd_over_grnd": 0.005 + 1e-6,
    "velocity": 0.005 + 1e-6, "dop": 0.05 + 1e-6,
    "dist_nautical_miles": 0.0005 + 1e-9, "dist_km": 0.0005 + 1e-9,
}
ALIASES = {"zone_hours": "local_zone", "zone_minutes": "local_zone_minutes", "waypoints": "waypoint_list"}


def seconds_of(value):
    if isinstance(value, datetime.time):
        return value.hour * 3600 + value.minute * 60 + value.second + value.microsecond / 1e6
    h, m, s = value.split(":")
    return int(h) * 3600 + int(m) * 60 + float(s)


def value_of(parsed, key):
    """The attribute, or for sentences without pynmea2's position mixin
    (WPL) the position from the ddmm.mmm field and its hemisphere."""
    if key in ("latitude", "longitude") and not hasattr(type(parsed), key):
        text, hemisphere = (parsed.lat, parsed.lat_dir) if key == "latitude" else (parsed.lon, parsed.lon_dir)
        value = pynmea2.nmea_utils.dm_to_sd(text)
        return -value if hemisphere in ("S", "W") else value
    return getattr(parsed, ALIASES.get(key, key), None)


def compare(parsed, key, expected):
    actual = value_of(parsed, key)
    if key == "timestamp":
        return abs(seconds_of(actual) - seconds_of(expected)) < 1e-6
    if key == "datestamp":
        return str(actual) == expected
    if key == "waypoints":
        return [int(w) for w in actual] == [int(w) for w in expected.split(",")]
    try:
        number = float(expected)
    except ValueError:
        return str(actual) == expected
    try:
        return abs(float(actual) - number) <= TOLERANCE.get(key, 1e-9)
    except (TypeError, ValueError):
        return False


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        dump = os.path.join(folder, "sentences.txt")
        env = dict(os.environ, HVL_NMEA_SENTENCE_FILE=dump, HVL_TEST_TMP=folder)
        subprocess.run([program, "--gtest_filter=NmeaReferences.FormattedForIndependentReaders"], env=env,
                       check=True, stdout=subprocess.DEVNULL, timeout=120)
        with open(dump, encoding="ascii") as f:
            rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]

    failures, checked = [], 0
    for row_id, sentence, expected in rows:
        body, _, digits = sentence[1:].rpartition("*")
        if int(digits, 16) != reduce(lambda a, c: a ^ ord(c), body, 0):
            failures.append(f"{row_id}: checksum of {sentence!r}")
            continue
        try:
            parsed = pynmea2.parse(sentence, check=True)
        except pynmea2.ParseError as error:
            failures.append(f"{row_id}: pynmea2 cannot read {sentence!r}: {error}")
            continue
        for pair in expected.split(";"):
            key, _, value = pair.partition("=")
            checked += 1
            if not compare(parsed, key, value):
                actual = value_of(parsed, key)
                failures.append(f"{row_id}: {key} read {actual!r}, record {value!r} in {sentence!r}")
    for failure in failures:
        print(failure)
    print(f"{len(rows)} sentences, {checked} values checked, {len(failures)} failures")
    if not rows or failures:
        sys.exit(1)


if __name__ == "__main__":
    main()
