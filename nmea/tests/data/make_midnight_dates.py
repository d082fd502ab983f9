#!/usr/bin/python3
"""The time and date fields of RMC, ZDA and GGK for 23:59:59.990 to .999 at
month and year ends, as Python's datetime gives them for the instant rounded
to the hundredth of a second (halves up, as the time field rounds), for the
library's test (test_nmea_field_forms.cpp).

Made with: /usr/bin/python3 nmea/tests/data/make_midnight_dates.py > nmea/tests/data/midnight_dates.txt

Each output line: year month day milliseconds hhmmss.ss ddmmyy dd,mm,yyyy mmddyy
"""
import datetime

DATES = [(2023, 12, 31), (2024, 2, 28), (2024, 2, 29), (2023, 2, 28), (2100, 2, 28), (2000, 2, 28),
         (2024, 4, 30), (2024, 1, 31), (2024, 6, 15)]

print("# year month day ms time RMC-date ZDA-date GGK-date; see make_midnight_dates.py")
for year, month, day in DATES:
    for ms in range(990, 1000):
        instant = datetime.datetime(year, month, day, 23, 59, 59, ms * 1000)
        shifted = instant + datetime.timedelta(microseconds=5000)
        rounded = shifted.replace(microsecond=shifted.microsecond // 10000 * 10000)
        time = rounded.strftime("%H%M%S") + f".{rounded.microsecond // 10000:02d}"
        print(year, month, day, ms, time, rounded.strftime("%d%m%y"), rounded.strftime("%d,%m,%Y"),
              rounded.strftime("%m%d%y"))
