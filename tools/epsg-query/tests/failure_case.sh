#!/bin/sh
# One failing run of epsg_query: sets the case up in a scratch folder, runs
# the program and prints its standard error, the number of its lines and its
# exit status, for the test's pattern to check. The cases of a cut dataset
# need the sqlite3 program: without it a case ends with status 77 (ctest's
# skip), or 1 under HVL_REQUIRE_REFERENCE_DATA, with a line naming it.
#   failure_case.sh EPSG_QUERY DATASET SCRATCH CASE
query=$1 dataset=$2 scratch=$3 case=$4
case $case in
no_parameter_values | no_areas | no_paths | empty_paths)
    if ! command -v sqlite3 > /dev/null 2>&1; then
        if [ -n "${HVL_REQUIRE_REFERENCE_DATA:-}" ] && [ "$HVL_REQUIRE_REFERENCE_DATA" != 0 ]; then
            echo "the sqlite3 program is absent (apt-get install sqlite3) (HVL_REQUIRE_REFERENCE_DATA is set: reference data must be present)"
            exit 1
        fi
        echo "the sqlite3 program is absent (apt-get install sqlite3): the cut dataset of $case is not made"
        exit 77
    fi ;;
esac
rm -rf "$scratch" && mkdir -p "$scratch" || exit 99
cd "$scratch" || exit 99
out=out.txt
deep() { i=0; while [ $i -lt 100 ]; do printf 'A['; i=$((i + 1)); done; }
case $case in
missing_code) set -- --dataset "$dataset" crs 1 ;;
missing_transformation) set -- --dataset "$dataset" transformation 16031 ;;
no_search) set -- --dataset "$dataset" search 4326 1 ;;
directory) mkdir folder && set -- --dataset "$dataset" identify folder ;;
missing_file) set -- --dataset "$dataset" identify none.wkt ;;
unclosed_text) printf 'GEOGCS["G",DATUM["D"' > text.wkt && set -- --dataset "$dataset" identify text.wkt ;;
deep_text) deep > text.wkt && set -- --dataset "$dataset" identify text.wkt ;;
no_node) printf 'no WKT at all\n' > text.wkt && set -- --dataset "$dataset" identify text.wkt ;;
no_match) printf 'GEOGCS["Nowhere",DATUM["Nothing",SPHEROID["S",6000000,300]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]]' > text.wkt &&
    set -- --dataset "$dataset" identify text.wkt ;;
larger_geocentric) printf '%s' 'GEOCCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378237,298.257223563]],PRIMEM["Greenwich",0],UNIT["metre",1],AXIS["Geocentric X",OTHER],AXIS["Geocentric Y",OTHER],AXIS["Geocentric Z",NORTH]]' > text.wkt &&
    set -- --dataset "$dataset" identify text.wkt ;;
wkt2_text) printf '%s' 'GEOGCRS["WGS 84",DATUM["World Geodetic System 1984",ELLIPSOID["WGS 84",6378137,298.257223563]],CS[ellipsoidal,2],AXIS["latitude",north],AXIS["longitude",east],ANGLEUNIT["degree",0.0174532925199433],ID["EPSG",4326]]' > text.wkt &&
    set -- --dataset "$dataset" identify text.wkt ;;
name_only) printf '%s' 'GEOGCS["WGS 84"]' > text.wkt && set -- --dataset "$dataset" identify text.wkt ;;
negative_unit) printf '%s' 'GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],UNIT["degree",-0.0174532925199433]]' > text.wkt &&
    set -- --dataset "$dataset" identify text.wkt ;;
no_commas) printf '%s' 'GEOGCS["WGS 84" DATUM["WGS_1984" SPHEROID["WGS 84" 6378137 298.257223563]] PRIMEM["Greenwich" 0] UNIT["degree" 0.0174532925199433]]' > text.wkt &&
    set -- --dataset "$dataset" identify text.wkt ;;
empty_dataset) : > empty.db && set -- --dataset empty.db crs 4326 ;;
garbage_dataset) i=0; while [ $i -lt 200 ]; do echo "this is no database"; i=$((i + 1)); done > garbage.db &&
    set -- --dataset garbage.db crs 4326 ;;
truncated_dataset) head -c 65536 "$dataset" > truncated.db && set -- --dataset truncated.db crs 4326 ;;
dataset_directory) mkdir folder && set -- --dataset folder crs 4326 ;;
missing_dataset) set -- --dataset none.db crs 4326 ;;
no_parameter_values | no_areas | no_paths)
    table=epsg_coordoperationparamvalue && [ $case = no_areas ] && table=epsg_area
    [ $case = no_paths ] && table=epsg_coordoperationpath
    cp "$dataset" cut.db && chmod u+w cut.db && sqlite3 cut.db "DROP TABLE $table;" || exit 99
    set -- --dataset cut.db crs 28992 --towgs84 ;;
empty_paths)
    cp "$dataset" cut.db && chmod u+w cut.db && sqlite3 cut.db "DELETE FROM epsg_coordoperationpath;" || exit 99
    set -- --dataset cut.db search 4326 3168 ;;
full_output) out=/dev/full && set -- --dataset "$dataset" crs 4326 ;;
lowest_code) set -- --dataset "$dataset" transformation -9223372036854775808 ;;
beyond_codes) set -- --dataset "$dataset" crs 4294967296 ;;
style_99) set -- --dataset "$dataset" crs 4326 --style 99 ;;
style_negative) set -- --dataset "$dataset" crs 4326 --style -5 ;;
style_huge) set -- --dataset "$dataset" crs 4326 --style 1099511627776 ;;
selection_3) set -- --dataset "$dataset" search 4277 4326 --selection 3 ;;
mode_2) set -- --dataset "$dataset" transformation 1314 --mode 2 ;;
bbox_nan) set -- --dataset "$dataset" search 4277 4326 --bbox nan,49.8,1.8,60.9 ;;
bbox_inverted) set -- --dataset "$dataset" search 4277 4326 --bbox -8.8,60.9,1.8,49.8 ;;
bbox_short) set -- --dataset "$dataset" search 4277 4326 --bbox -8.8,49.8,1.8 ;;
bbox_trailing) set -- --dataset "$dataset" search 4277 4326 --bbox -8.8,49.8,1.8,60.9x ;;
bbox_latitude) set -- --dataset "$dataset" search 4277 4326 --bbox -8.8,-91,1.8,60.9 ;;
bbox_west) set -- --dataset "$dataset" search 4277 4326 --bbox -180.5,49.8,1.8,60.9 ;;
bbox_east) set -- --dataset "$dataset" search 4277 4326 --bbox -8.8,49.8,181,60.9 ;;
selection_negative) set -- --dataset "$dataset" search 4277 4326 --selection -1 ;;
*) echo "unknown case $case"; exit 99 ;;
esac
"$query" "$@" > "$out" 2> err.txt
status=$?
cat err.txt
echo "lines $(wc -l < err.txt) status $status"
