#!/usr/bin/python3
"""The time and date fields of GGA, RMC, ZDA and GGK for records whose seconds
round up into the next minute, hour or day (x:59.995, 23:59:59.990 to .999 at
month and year ends), as Python's datetime gives them for the instant rounded
to the hundredth of a second (halves up, as the time field rounds), for the
library's test (test_nmea_field_forms.cpp).

Made with: /usr/bin/python3 nmea/tests/data/make_midnight_dates.py > nmea/tests/data/midnight_dates.txt

Each output line: year month day hour minute second ms hhmmss.ss ddmmyy dd,mm,yyyy mmddyy
"""
import datetime

DATES = [(2023, 12, 31), (2024, 2, 28), (2024, 2, 29), (2023, 2, 28), (2100, 2, 28), (2000, 2, 28),
         (2024, 4, 30), (2024, 1, 31), (2024, 6, 15)]
# Within a day: below the carry, into the minute, into the hour.
CLOCKS = [(12, 34, 59, 994), (12, 34, 59, 995), (12, 34, 59, 999), (12, 59, 59, 995), (0, 0, 0, 5),
          (8, 5, 59, 996), (22, 59, 59, 995)]

INSTANTS = [datetime.datetime(2024, 3, 7, *clock[:3], clock[3] * 1000) for clock in CLOCKS]
INSTANTS += [datetime.datetime(year, month, day, 23, 59, 59, ms * 1000)
             for year, month, day in DATES for ms in range(990, 1000)]

print("# year month day hour minute second ms time RMC-date ZDA-date GGK-date; see make_midnight_dates.py")
for instant in INSTANTS:
    shifted = instant + datetime.timedelta(microseconds=5000)
    rounded = shifted.replace(microsecond=shifted.microsecond // 10000 * 10000)
    time = rounded.strftime("%H%M%S") + f".{rounded.microsecond // 10000:02d}"
    print(instant.year, instant.month, instant.day, instant.hour, instant.minute, instant.second,
          instant.microsecond // 1000, time, rounded.strftime("%d%m%y"), rounded.strftime("%d,%m,%Y"),
          rounded.strftime("%m%d%y"))
