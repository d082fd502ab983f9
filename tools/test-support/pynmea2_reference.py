"""Debian's python3-nmea2 for the sentence checks.

Without the module a check is skipped (exit 77, ctest's skip code), or fails
when the reference data must be there (HVL_REQUIRE_REFERENCE_DATA=1, which
.ci/run sets; scripts/install-deps installs the module).
"""
import os
import sys

try:
    import pynmea2  # noqa: F401  (handed to the checks)
except ImportError:
    required = os.environ.get("HVL_REQUIRE_REFERENCE_DATA", "") not in ("", "0")
    print("python3-nmea2 is not installed (apt-get install python3-nmea2)" +
          (" (HVL_REQUIRE_REFERENCE_DATA is set: reference data must be present)" if required else ""))
    sys.exit(1 if required else 77)
