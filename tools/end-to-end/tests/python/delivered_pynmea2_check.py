#!/usr/bin/python3
"""The demo's sentences as the autopilot receives them, read by Debian's python3-nmea2.

Runs the end-to-end test that sails the demo's scenario to a plain TCP server
with HVL_DELIVERED_FILE set, so that it writes the bytes the server received,
then reads every sentence exactly as delivered (talker and checksum
included) with pynmea2: each must decode as an APB of the talker GP that
steers along Demo-Line-1, with numbers in its number fields.

usage: delivered_pynmea2_check.py <driver_end_to_end_tests program>
"""
import os
import subprocess
import sys
import tempfile

# Skipped without the parser, or failed when it must be there.
from pynmea2_reference import pynmea2


def check(sentence):
    """Why the decoded sentence is not the demo's APB; empty when it is."""
    if sentence.talker != "GP" or sentence.sentence_type != "APB":
        return "talker %r, type %r" % (sentence.talker, sentence.sentence_type)
    if sentence.dest_waypoint_id != "Demo-Line-1":
        return "destination %r" % sentence.dest_waypoint_id
    if sentence.status_gen != "A" or sentence.status_cycle_lock != "A":
        return "status %r %r" % (sentence.status_gen, sentence.status_cycle_lock)
    if sentence.dir_steer not in ("L", "R"):
        return "steer direction %r" % sentence.dir_steer
    float(sentence.cross_track_err_mag)
    for bearing in (sentence.bearing_to_dest, sentence.bearing_pres_dest, sentence.heading_to_dest):
        if not 0.0 <= float(bearing) < 360.0:
            return "bearing %r" % bearing
    return ""


def main():
    program = sys.argv[1]
    with tempfile.TemporaryDirectory() as folder:
        delivered = os.path.join(folder, "delivered.txt")
        env = dict(os.environ, HVL_DELIVERED_FILE=delivered, HVL_TEST_TMP=folder)
        run = subprocess.run([program, "--gtest_filter=EndToEndTest.TheDemoScenarioSailsToAGivenAutopilot"],
                             env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if run.returncode != 0 or not os.path.exists(delivered):
            sys.stdout.write(run.stdout.decode("utf-8", "replace"))
            print("the end-to-end run failed or wrote no delivered sentences")
            return 1
        with open(delivered, "rb") as f:
            data = f.read()
    lines = data.split(b"\r\n")
    if lines[-1] != b"":
        print("the delivered bytes do not end with CR LF: %r" % lines[-1][-40:])
        return 1
    lines = lines[:-1]
    failures = []
    for raw in lines:
        text = raw.decode("ascii")
        try:
            why = check(pynmea2.parse(text, check=True))
        except (pynmea2.ParseError, ValueError, AttributeError) as error:
            why = "not decoded: %s" % (error,)
        if why:
            failures.append("%s: %s" % (text, why))
    print("%d of %d delivered sentences decoded as the demo's APB" % (len(lines) - len(failures), len(lines)))
    for failure in failures:
        print(failure)
    return 1 if failures or not lines else 0


if __name__ == "__main__":
    sys.exit(main())
