#!/bin/sh
# Reference grid positions from PROJ 9 (cs2cs) for the projection kinds of
# the project database's header records: each line is the legend of the
# case, the geographic position (longitude, latitude in degrees on
# International 1924) and the easting and northing that cs2cs gives with the
# +proj string of the record's values (the string follows as a comment).
set -e
run() {
    legend=$1; lon=$2; lat=$3; shift 3
    echo "# $legend: cs2cs -f %.6f +proj=longlat +ellps=intl +to $*"
    printf '%s|%s %s|' "$legend" "$lon" "$lat"
    echo "$lon $lat" | cs2cs -f %.6f +proj=longlat +ellps=intl +to "$@" | awk '{print $1, $2}'
}
run "TM" 4.2 52.1 +proj=tmerc +lat_0=0 +lon_0=3 +k=0.9996 +x_0=500000 +y_0=0 +ellps=intl
run "TM kind 2" -1.2 51.5 +proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=intl
run "LCC 1SP" 3.0 47.5 +proj=lcc +lat_1=46.8 +lat_0=46.8 +lon_0=2.337229167 +k_0=0.99987742 +x_0=600000 +y_0=2200000 +ellps=intl
run "LCC 2SP" 4.0 45.5 +proj=lcc +lat_1=49 +lat_2=44 +lat_0=46.5 +lon_0=3 +x_0=700000 +y_0=6600000 +ellps=intl
run "Mercator A" 5.0 20.0 +proj=merc +lon_0=3 +k=0.9996 +x_0=0 +y_0=0 +ellps=intl
run "Cassini" -61.0 10.6 +proj=cass +lat_0=10.4416666 +lon_0=-61.3333333 +x_0=86501.46392052 +y_0=65379.0134283 +ellps=intl
run "Hotine B" 102.0 4.2 +proj=omerc +lat_0=4 +lonc=102.25 +alpha=323.0257905 +gamma=323.1301024 +k=0.99984 +x_0=804671 +y_0=0 +ellps=intl
run "Hotine A" 115.0 4.5 +proj=omerc +no_uoff +lat_0=4 +lonc=115 +alpha=53.31582047 +gamma=53.13010236 +k=0.99984 +x_0=0 +y_0=0 +ellps=intl
run "Stereographic" 5.0 52.0 +proj=sterea +lat_0=52.15616056 +lon_0=5.38763889 +k=0.9999079 +x_0=155000 +y_0=463000 +ellps=intl
run "Polar B" 75.0 -72.0 +proj=stere +lat_0=-90 +lat_ts=-71 +lon_0=70 +x_0=6000000 +y_0=6000000 +ellps=intl
run "Polar A" 10.0 80.0 +proj=stere +lat_0=90 +lon_0=0 +k=0.994 +x_0=2000000 +y_0=2000000 +ellps=intl
run "NZMG" 174.0 -40.0 +proj=nzmg +lat_0=-41 +lon_0=173 +x_0=2510000 +y_0=6023150 +ellps=intl
run "Polyconic" -95.0 31.0 +proj=poly +lat_0=30 +lon_0=-96 +x_0=0 +y_0=0 +ellps=intl
run "LAEA" 5.0 50.0 +proj=laea +lat_0=52 +lon_0=10 +x_0=4321000 +y_0=3210000 +ellps=intl
run "Albers" -95.0 35.0 +proj=aea +lat_1=29.5 +lat_2=45.5 +lat_0=23 +lon_0=-96 +x_0=0 +y_0=0 +ellps=intl
run "TM south" 25.5 -30.0 +proj=tmerc +lat_0=0 +lon_0=25 +k=1 +x_0=0 +y_0=0 +axis=wsu +ellps=intl
run "Rectangular 15" 10.0 20.0 +proj=eqc +lat_ts=0 +lon_0=0 +x_0=0 +y_0=0 +R=6371007
