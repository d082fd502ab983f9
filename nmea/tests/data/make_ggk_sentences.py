#!/usr/bin/python3
"""GGK sentences written by Debian's python3-nmea2 (pynmea2 1.15), and the
values pynmea2 reads back from them, for the library's GGK parse test.

Made with: /usr/bin/python3 nmea/tests/data/make_ggk_sentences.py > nmea/tests/data/ggk_pynmea2.txt

Each output line: sentence<TAB>latitude<TAB>longitude<TAB>hh:mm:ss.ffffff<TAB>quality<TAB>satellites<TAB>dop<TAB>height
"""
import pynmea2
from pynmea2.types.proprietary import tnl

# time, date (mmddyy), latitude, hemisphere, longitude, hemisphere, quality, satellites, dop, height
FIELDS = [
    ("102939.00", "051910", "5000.97323841", "N", "00827.62010742", "E", "5", "09", "1.9", "EHT150.790"),
    ("235959.99", "123124", "0000.00000010", "S", "17959.99999999", "W", "3", "12", "0.8", "EHT-12.345"),
    ("000000.05", "010100", "8959.99999999", "N", "00000.00000001", "E", "1", "04", "12.5", "EHT0.000"),
    ("123519.29", "022924", "4807.03800000", "S", "01131.00000000", "W", "2", "15", "999.0", "EHT99999.999"),
]

print("# GGK sentences written and read back by pynmea2 1.15 (Debian python3-nmea2); see make_ggk_sentences.py")
for f in FIELDS:
    sentence = str(tnl.TNLGGK("TNL", ("", "GGK") + f + ("M",)))
    parsed = pynmea2.parse(sentence, check=True)
    height = float(parsed.height[3:])
    ts = parsed.timestamp
    print("\t".join([sentence, repr(parsed.latitude), repr(parsed.longitude), ts.strftime("%H:%M:%S.%f"),
                     str(int(parsed.quality)), str(int(parsed.num_sats)), repr(float(parsed.dop)), repr(height)]))
