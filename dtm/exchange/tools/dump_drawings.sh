#!/bin/sh
# Prints the records one build of the import makes of every DXF drawing of a
# folder, each drawing imported by its own run of the dump program:
#   dump_drawings.sh <dxf_record_dump> <folder> > records.txt
# Two builds' outputs compare with diff.
tool=$1
folder=$2
for drawing in "$folder"/*.dxf; do
    ASAN_OPTIONS=detect_leaks=0 "$tool" "$drawing" 2>&1 || echo "== $drawing: the dump program ended with status $?"
done
