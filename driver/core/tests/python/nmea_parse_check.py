#!/usr/bin/python3
"""The driver's sentences read by another NMEA parser (Debian's python3-nmea2).

Runs the driver core's sentence tests with HVL_SENTENCE_FILE set, so that they
write the messages they check byte for byte, then checks every APA, APB, XTE,
RMB, RMC, GGA and HDT sentence among them: its checksum on the original bytes,
and the field values pynmea2 reads from a copy whose talker has two letters
(pynmea2 reads no "--" talker).

usage: nmea_parse_check.py <driver_core_tests program>
"""
import os
import subprocess
import sys
import tempfile
from functools import reduce

# Skipped without the parser, or failed when it must be there.
from pynmea2_reference import pynmea2

# Field values by row id and sentence type, as the sentence table states them.
EXPECTED = {
    ("apa_m3", "APA"): dict(status_gen="A", cross_track_err_mag="10.000", dir_steer="L", cross_track_unit="M",
                            arr_circle_entered="V", perp_passed="V", bearing_to_dest="90.5", bearing_type="T",
                            dest_waypoint_id="Main A"),
    ("apb_f1", "APB"): dict(cross_track_err_mag="32.8", dir_steer="L", cross_track_unit="f",
                            bearing_to_dest="90.5", dest_waypoint_id="Main A", bearing_pres_dest="89.5",
                            heading_to_dest="89.5"),
    ("apa_point", "APA"): dict(arr_circle_entered="A", perp_passed="V", bearing_to_dest="89.5",
                               dest_waypoint_id="Buoy"),
    ("apa_route_past_end", "APA"): dict(arr_circle_entered="V", perp_passed="A"),
    ("xte_n3", "XTE"): dict(warning_flag="A", lock_flag="A", cross_track_err_dist=0.010, correction_dir="L",
                            dist_units="N"),
    ("xte_n1_talker", "XTE"): dict(cross_track_err_dist=0.0, correction_dir="R", dist_units="N"),
    ("rmb_m", "RMB"): dict(status="A", cross_track_error=10.0, cte_correction_dir="L", dest_lat="5127.0708793",
                           dest_lat_dir="N", dest_lon="00300.8634724", dest_lon_dir="E", dest_range=600.1,
                           dest_true_bearing=89.5, arrival_alarm="V"),
    ("rmb_rmc", "RMC"): dict(status="A", lat="5127.0000000", lat_dir="N", lon="00300.0000000", lon_dir="E",
                             spd_over_grnd=3.9, true_course=90.5),
    ("rmc_minutes_carry", "RMC"): dict(lat="5200.0000000", lon="00400.0000000"),
    ("extra", "GGA"): dict(lat="5130.000000", lat_dir="N", lon="00315.000000", lon_dir="E", gps_qual=2,
                           num_sats="09", horizontal_dil="1.0", altitude=45.5, altitude_units="M", geo_sep="00001.500",
                           geo_sep_units="M"),
    ("extra", "HDT"): dict(heading=0.5, hdg_true="T"),
}
# Further checks of decoded values that are not texts.
DECODED = {
    ("rmb_rmc", "RMC"): lambda s: str(s.timestamp) == "12:34:56.780000" and str(s.datestamp) == "2024-03-07",
    ("rmc_midnight", "RMC"): lambda s: str(s.timestamp) == "00:00:00" and str(s.datestamp) == "2024-03-08",
    ("extra", "GGA"): lambda s: str(s.timestamp) == "12:34:56.780000",
}
TYPES = ("APA", "APB", "XTE", "RMB", "RMC", "GGA", "HDT")


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        dump = os.path.join(folder, "sentences.txt")
        env = dict(os.environ, HVL_SENTENCE_FILE=dump, HVL_TEST_TMP=folder)
        subprocess.run([program, "--gtest_filter=SentenceTable.ExactBytes:ExtraSentences.*"], env=env,
                       check=True, stdout=subprocess.DEVNULL, timeout=120)
        with open(dump, encoding="ascii") as f:
            rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]

    failures, checked, seen = [], 0, set()
    for row_id, hex_bytes in rows:
        message = bytes.fromhex(hex_bytes).decode("latin-1")
        for sentence in message.split("\r\n")[:-1]:
            if not sentence.startswith("$") or sentence[3:6] not in TYPES:
                continue
            kind = sentence[3:6]
            body, _, digits = sentence[1:].rpartition("*")
            if int(digits, 16) != reduce(lambda a, c: a ^ ord(c), body, 0):
                failures.append(f"{row_id}: checksum of {sentence!r}")
                continue
            copy = "$GP" + sentence[3:]
            copy = copy[: copy.rindex("*")]
            copy += "*%02X" % reduce(lambda a, c: a ^ ord(c), copy[1:], 0)
            parsed = pynmea2.parse(copy, check=True)
            if parsed.sentence_type != kind:
                failures.append(f"{row_id}: {kind} read as {parsed.sentence_type}")
            checked += 1
            key = (row_id, kind)
            for name, want in EXPECTED.get(key, {}).items():
                got = getattr(parsed, name)
                if isinstance(want, float) or isinstance(want, int):
                    ok = got is not None and abs(float(got) - want) < 1e-9
                else:
                    ok = got == want
                if not ok:
                    failures.append(f"{row_id} {kind}.{name}: {got!r}, expected {want!r}")
            if key in DECODED and not DECODED[key](parsed):
                failures.append(f"{row_id} {kind}: decoded time or date differ")
            seen.add(key)
    missing = (set(EXPECTED) | set(DECODED)) - seen
    failures += [f"no sentence {kind} in row {row_id}" for row_id, kind in sorted(missing)]
    for kind in TYPES:
        if not any(k == kind for _, k in seen):
            failures.append(f"no {kind} sentence checked")
    for line in failures:
        print("FAIL", line)
    print(f"{checked} sentences parsed, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
