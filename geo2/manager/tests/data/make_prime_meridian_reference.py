#!/usr/bin/python3
# Makes prime_meridian_reference.txt: CRS on prime meridians other than
# Greenwich and ESRI's geographic texts, each moved by cs2cs (PROJ 9.1.1):
#   echo "<point in degrees, the CRS's axis order>" | cs2cs -f %.10f <source> <target>
# where a source or target is an EPSG code, PROJ's WKT1_ESRI text of a code
#   projinfo -o WKT1_ESRI --single-line -q EPSG:<code>
# or a text written here. cs2cs reads and writes degrees; where it builds no
# operation between two ESRI texts ("Too deep recursion") it is run again
# with --authority EPSG. A projected end is in metres. Lines:
#   name<TAB>x y (the source's own unit)<TAB>x' y' (cs2cs, degrees or metres)<TAB>source<TAB>target
#   /usr/bin/python3 make_prime_meridian_reference.py > prime_meridian_reference.txt
import json
import subprocess

WGS84_PARIS = ('GEOGCS["WGS 84 (Paris)",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],'
               'PRIMEM["Paris",2.33722917],UNIT["degree",0.0174532925199433]]')
UNKNOWN_PARIS = ('GEOGCS["Unknown (Paris)",DATUM["D_Unknown",SPHEROID["WGS 84",6378137,298.257223563]],'
                 'PRIMEM["Paris",2.33722917],UNIT["degree",0.0174532925199433]]')
LOCAL_PARIS = ('GEOGCS["Local",DATUM["WGS_1984_local",SPHEROID["WGS 84",6378137,298.257223563]],'
               'PRIMEM["Paris",2.33722917],UNIT["degree",0.0174532925199433]]')
TM_PARIS = ('PROJCS["TM Paris",' + WGS84_PARIS + ',PROJECTION["Transverse_Mercator"],'
            'PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",0],PARAMETER["scale_factor",0.9996],'
            'PARAMETER["false_easting",500000],PARAMETER["false_northing",0],UNIT["metre",1]]')

# name, source, target, point in the source's unit, the source's unit in degrees
CASES = [
    ("ntf_lambert_ii_to_lambert_93", "E27572", "E2154", (600000.0, 2200000.0), None),
    ("ntf_lambert_ii_to_lambert_93_by_code", "EPSG:27572", "EPSG:2154", (600000.0, 2200000.0), None),
    ("ntf_paris_to_ntf", "E4807", "E4275", (0.2, 51.8), 0.9),
    ("ntf_paris_to_ntf_by_code", "E4807", "EPSG:4275", (0.2, 51.8), 0.9),
    ("ntf_paris_to_wgs84", "E4807", "EPSG:4326", (0.2, 51.8), 0.9),
    ("monte_mario_rome", "E4806", "E4265", (0.0, 42.0), 1.0),
    ("monte_mario_rome_to_wgs84", "E4806", "EPSG:4326", (0.0, 42.0), 1.0),
    ("lisbon_lisbon", "E4803", "E4207", (0.0, 39.0), 1.0),
    ("lisbon_lisbon_to_wgs84", "E4803", "EPSG:4326", (0.0, 39.0), 1.0),
    ("mgi_ferro", "E4805", "E4312", (30.0, 47.0), 1.0),
    ("mgi_ferro_to_wgs84", "E4805", "EPSG:4326", (30.0, 47.0), 1.0),
    ("ngo_1948_oslo", "E4817", "E4273", (0.0, 60.0), 1.0),
    ("ngo_1948_oslo_to_wgs84", "E4817", "EPSG:4326", (0.0, 60.0), 1.0),
    ("bogota_bogota", "E4802", "E4218", (0.0, 4.6), 1.0),
    ("bogota_bogota_to_wgs84", "E4802", "EPSG:4326", (0.0, 4.6), 1.0),
    ("batavia_jakarta", "E4813", "E4211", (0.0, -6.0), 1.0),
    ("batavia_jakarta_to_wgs84", "E4813", "EPSG:4326", (0.0, -6.0), 1.0),
    ("wgs84_paris", WGS84_PARIS, "EPSG:4326", (10.0, 50.0), 1.0),
    ("unknown_datum_paris", UNKNOWN_PARIS, "EPSG:4326", (10.0, 50.0), 1.0),
    ("wgs84_local_paris", LOCAL_PARIS, "EPSG:4326", (10.0, 50.0), 1.0),
    ("tm_on_wgs84_paris", TM_PARIS, "EPSG:32631", (500000.0, 5500000.0), None),
    ("ntf_paris_to_ed50", "EPSG:4807", "EPSG:4230", (0.2, 51.8), 0.9),
    ("ntf_paris_lambert_centre_to_ed50", "EPSG:27562", "EPSG:4230", (600000.0, 200000.0), None),
    ("ch1903_to_etrs89", "E4149", "EPSG:4258", (7.44, 46.95), 1.0),
    ("reunion_1947_to_wgs84", "E4626", "EPSG:4326", (55.5, -21.1), 1.0),
    ("tokyo_to_wgs84", "E4301", "EPSG:4326", (139.7, 35.7), 1.0),
    ("psad56_to_wgs84", "E4248", "EPSG:4326", (-77.0, -12.0), 1.0),
]


def run(args, stdin=""):
    return subprocess.run(args, input=stdin, capture_output=True, text=True).stdout


def definition(given):
    if given.startswith("E") and given[1:].isdigit():
        return run(["projinfo", "-o", "WKT1_ESRI", "--single-line", "-q", "EPSG:" + given[1:]]).strip()
    return given


def north_first(text):
    try:
        axes = json.loads(run(["projinfo", "-o", "PROJJSON", "-q", text]))["coordinate_system"]["axis"]
    except (ValueError, KeyError):
        return False
    return axes[0]["direction"] in ("north", "south")


def main():
    print("# name, x y (source unit), cs2cs x' y', source, target (tab-separated): make_prime_meridian_reference.py, "
          "PROJ 9.1.1 projinfo and cs2cs")
    for name, source_name, target_name, (x, y), unit in CASES:
        source, target = definition(source_name), definition(target_name)
        u, v = (x * unit, y * unit) if unit else (x, y)
        point = "%.10f %.10f\n" % ((v, u) if north_first(source) else (u, v))
        for options in ([], ["--authority", "EPSG"]):
            out = run(["cs2cs"] + options + ["-f", "%.10f", source, target], point).split()
            if len(out) >= 2 and out[0] != "*":
                break
        a, b = float(out[0]), float(out[1])
        if north_first(target):
            a, b = b, a
        print("%s\t%.10f %.10f\t%.10f %.10f\t%s\t%s" % (name, x, y, a, b, source, target))


if __name__ == "__main__":
    main()
