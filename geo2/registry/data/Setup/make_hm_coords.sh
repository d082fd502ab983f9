#!/bin/sh
# Writes hm_coords.wkt, the installation's coordinate-system catalogue: a few
# directories of common EPSG CRSs, each entry the EPSG registry's WKT text of
# its code (epsg_query crs CODE, no TOWGS84, plain names), in the catalogue's
# file format (header, <dir="..."> and </dir> lines, two spaces per level).
#
# Usage: make_hm_coords.sh EPSG_QUERY [DATASET]
#   EPSG_QUERY  the built tools/epsg-query program (build/test/tools/epsg-query/epsg_query)
#   DATASET     the EPSG dataset (default: data/epsg/EPSGGeodeticDataset.db of the repository)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../../../.." && pwd)
query=$1
dataset=${2:-$repo/data/epsg/EPSGGeodeticDataset.db}
out=$here/hm_coords.wkt
tmp=$out.new

entries() {
    indent=$1
    shift
    for code in "$@"; do
        text=$("$query" --dataset "$dataset" crs "$code" | head -n 1)
        if [ -z "$text" ]; then
            echo "make_hm_coords.sh: no text for EPSG:$code" >&2
            exit 1
        fi
        printf '%s%s\n' "$indent" "$text"
    done
}

{
    printf '<Hollowmire Coordinate System File Version - Version 1.000000>\n'
    printf '<dir="Geographic Coordinate Systems">\n'
    entries '  ' 4326 4258 4230 4267 4269 4277 4283 4167 4314 4612
    printf '</dir>\n'
    printf '<dir="Projected Coordinate Systems">\n'
    printf '  <dir="Europe">\n'
    entries '    ' 23031 23032 25831 25832 25833 27700 28992 31467 3035 2100
    printf '  </dir>\n'
    printf '  <dir="Oceania">\n'
    entries '    ' 2193 28355
    printf '  </dir>\n'
    printf '  <dir="Polar">\n'
    entries '    ' 3031 3413 5041 5042 32661 32761
    printf '  </dir>\n'
    printf '  <dir="World">\n'
    entries '    ' 3395 3857
    printf '  </dir>\n'
    printf '</dir>\n'
    printf '<dir="Vertical Coordinate Systems">\n'
    entries '  ' 5773 5714 5703 5709
    printf '</dir>\n'
} >"$tmp"
mv "$tmp" "$out"
echo "make_hm_coords.sh: $out"
