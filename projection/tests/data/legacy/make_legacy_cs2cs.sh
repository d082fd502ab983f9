#!/bin/sh
# Makes the reference tables of the oblique Mercator, conic, equal-area,
# equirectangular, stereographic and New Zealand projections with PROJ's
# cs2cs. Every table row: tag, latitude, longitude (deg), easting, northing
# (in the unit the tag's definition names). The PROJ strings are those
# projinfo -o PROJ gives for the EPSG codes named; the Belgium longitude of
# origin carries the 29.2985" offset divided by n = 0.7716421865230529
# (4.35693972222222 + 29.2985/3600/n), which PROJ's lcc does not apply.
# Run: sh make_legacy_cs2cs.sh
ver=$(cs2cs 2>&1 | head -1 | awk '{print $2}' | tr -d ,)
row() { # tag ellps-or-a "proj string" lat lon [extra cs2cs options]
  tag=$1; ell=$2; def=$3; lat=$4; lon=$5
  echo "$tag $lat $lon $(echo "$lon $lat" | cs2cs -f %.6f +proj=lonlat $ell +to $def $6 | awk '{print $1, $2}')"
}
table() { # file tag ell def "lat lon;..."
  file=$1; tag=$2; ell=$3; def=$4; shift 4
  echo "# $tag: echo 'lon lat' | cs2cs -f %.6f +proj=lonlat $ell +to $def" >> $file
  for p in "$@"; do row $tag "$ell" "$def" $p >> $file; done
}

f=omerc_cs2cs.txt; echo "# made by: sh make_legacy_cs2cs.sh (PROJ $ver)" > $f
# B: EPSG:29873 (Timbalai 1948 / RSO Borneo, Hotine variant B, Everest 1830 1967)
table $f B "+ellps=evrstSS" "+proj=omerc +lat_0=4 +lonc=115 +alpha=53.3158204722222 +gamma=53.1301023611111 +k=0.99984 +x_0=590476.87 +y_0=442857.65 +ellps=evrstSS" \
  "5.387253583 115.805505444" "4 115" "1 110" "7 119" "2.5 112" "6 117.5" "0.5 118" "-1 109"
# A: EPSG:3079 (NAD83(HARN) / Michigan Oblique Mercator, Hotine variant A)
table $f A "+ellps=GRS80" "+proj=omerc +no_uoff +lat_0=45.3091666666667 +lonc=-86 +alpha=337.25556 +gamma=337.25556 +k=0.9996 +x_0=2546731.496 +y_0=-4354009.816 +ellps=GRS80" \
  "45.3091666666667 -86" "42 -84" "47 -88" "46.5 -84.5" "41.8 -87" "44 -90"

f=lcc_cs2cs.txt; echo "# made by: sh make_legacy_cs2cs.sh (PROJ $ver)" > $f
# S1: EPSG:24200 (JAD69 / Jamaica National Grid, 1SP, Clarke 1866)
table $f S1 "+ellps=clrk66" "+proj=lcc +lat_1=18 +lat_0=18 +lon_0=-77 +k_0=1 +x_0=250000 +y_0=150000 +ellps=clrk66" \
  "17.9321666666667 -76.9436833333333" "18 -77" "18.5 -78.3" "17.7 -76.2" "10 -70" "-5 -77" "60 -100"
# S2: EPSG:32040 (NAD27 / Texas South Central, 2SP), US survey feet
table $f S2 "+ellps=clrk66" "+proj=lcc +lat_0=27.8333333333333 +lon_0=-99 +lat_1=28.3833333333333 +lat_2=30.2833333333333 +x_0=609601.219202438 +y_0=0 +ellps=clrk66 +units=us-ft" \
  "28.5 -96" "27.8333333333333 -99" "30 -100" "26 -97" "29.3 -94" "31 -102"
# BE: EPSG:31300 (Belge 1972 / Belge Lambert 72, 2SP Belgium), offset in lon_0
table $f BE "+ellps=intl" "+proj=lcc +lat_0=90 +lon_0=4.367486673081522 +lat_1=49.8333333333333 +lat_2=51.1666666666667 +x_0=150000.01256 +y_0=5400088.4378 +ellps=intl" \
  "50.679572500 5.807370278" "51.5 2.6" "49.5 6.4" "50.8 4.35693972222222" "51.1 3.2"
# MI: NAD27 / Michigan Central (2SP Michigan, ellipsoid scale 1.0000382)
table $f MI "+ellps=clrk66" "+proj=lcc +lat_0=43.3166666666667 +lon_0=-84.3333333333333 +lat_1=44.1833333333333 +lat_2=45.7 +x_0=609601.219202438 +y_0=0 +k_0=1.0000382 +ellps=clrk66" \
  "43.75 -83.1666666666667" "43.3166666666667 -84.3333333333333" "45.5 -86" "42 -82.5" "46.3 -84"
# SS: a southern cone, both parallels south (2SP)
table $f SS "+ellps=WGS84" "+proj=lcc +lat_0=-32 +lon_0=135 +lat_1=-28 +lat_2=-36 +x_0=1000000 +y_0=2000000 +ellps=WGS84" \
  "-32 135" "-25 120" "-40 150" "-10 135" "5 140"
# EQ: a cone whose parallels straddle the equator, false origin on it
table $f EQ "+ellps=WGS84" "+proj=lcc +lat_0=0 +lon_0=20 +lat_1=-10 +lat_2=40 +x_0=500000 +y_0=0 +ellps=WGS84" \
  "0 20" "30 25" "-15 10" "45 30"

f=eqc_cs2cs.txt; echo "# made by: sh make_legacy_cs2cs.sh (PROJ $ver)" > $f
table $f PC "+R=6371000" "+proj=eqc +R=6371000 +lat_ts=0 +lat_0=0 +lon_0=0 +x_0=0 +y_0=0" \
  "0 1" "45 -120" "-89 179" "10 -10"
table $f EQ "+R=6371000" "+proj=eqc +R=6371000 +lat_ts=30 +lat_0=10 +lon_0=-20 +x_0=100000 +y_0=200000" \
  "10 -20" "50 30" "-60 -170" "20 150"

f=equal_area_cs2cs.txt; echo "# made by: sh make_legacy_cs2cs.sh (PROJ $ver)" > $f
# AE: EPSG:3005 (NAD83 / BC Albers)
table $f AE "+ellps=GRS80" "+proj=aea +lat_0=45 +lon_0=-126 +lat_1=50 +lat_2=58.5 +x_0=1000000 +y_0=0 +ellps=GRS80" \
  "45 -126" "50 -126" "55 -120" "60 -135" "48.5 -123.4" "30 -100"
# AS: both standard parallels south of the equator
table $f AS "+ellps=GRS80" "+proj=aea +lat_0=-32 +lon_0=132 +lat_1=-18 +lat_2=-36 +x_0=0 +y_0=0 +ellps=GRS80" \
  "-32 132" "-12 130" "-40 150" "-25 115"
# AT: one standard parallel (the tangent cone)
table $f AT "+ellps=GRS80" "+proj=aea +lat_0=40 +lon_0=10 +lat_1=40 +lat_2=40 +x_0=0 +y_0=0 +ellps=GRS80" \
  "40 10" "55 30" "20 -5"
# LA: EPSG:3035 (ETRS89-extended / LAEA Europe)
table $f LA "+ellps=GRS80" "+proj=laea +lat_0=52 +lon_0=10 +x_0=4321000 +y_0=3210000 +ellps=GRS80" \
  "50 5" "52 10" "35 -10" "70 30" "60 -20"
# LN, LS: the polar aspects
table $f LN "+ellps=WGS84" "+proj=laea +lat_0=90 +lon_0=0 +x_0=0 +y_0=0 +ellps=WGS84" \
  "80 45" "60 -90" "45 170" "0 10"
table $f LS "+ellps=WGS84" "+proj=laea +lat_0=-90 +lon_0=0 +x_0=0 +y_0=0 +ellps=WGS84" \
  "-80 45" "-60 -90" "-45 170"

f=stereo_cs2cs.txt; echo "# made by: sh make_legacy_cs2cs.sh (PROJ $ver)" > $f
# RD: EPSG:28992 without its correction (pseudo-RD, Bessel 1841)
table $f RD "+ellps=bessel" "+proj=sterea +lat_0=52.1561605555556 +lon_0=5.38763888888889 +k=0.9999079 +x_0=155000 +y_0=463000 +ellps=bessel" \
  "53 6" "52.1561605555556 5.38763888888889" "50.8 3.4" "53.5 7.2" "51.4 4.9"
# PA: EPSG:32661 (WGS 84 / UPS North, polar variant A), points south of the equator too
table $f PA "+ellps=WGS84" "+proj=stere +lat_0=90 +lon_0=0 +k=0.994 +x_0=2000000 +y_0=2000000 +ellps=WGS84" \
  "73 44" "85 -120" "60 170" "10 30" "-10 30" "-45 -135"
# PB: EPSG:3032 (WGS 84 / Australian Antarctic Polar Stereographic, polar variant B)
table $f PB "+ellps=WGS84" "+proj=stere +lat_0=-90 +lat_ts=-71 +lon_0=70 +x_0=6000000 +y_0=6000000 +ellps=WGS84" \
  "-75 120" "-85 -30" "-60 70" "-10 100" "10 100"

f=nzmg_cs2cs.txt; echo "# made by: sh make_legacy_cs2cs.sh (PROJ $ver)" > $f
# NZ: EPSG:27200 (NZGD49 / New Zealand Map Grid, International 1924)
table $f NZ "+ellps=intl" "+proj=nzmg +lat_0=-41 +lon_0=173 +x_0=2510000 +y_0=6023150 +ellps=intl" \
  "-40 175" "-41 173" "-34.5 172.7" "-46.6 168.3" "-37.8 178.5" "-43.5 170" "-45.9 166.5"
