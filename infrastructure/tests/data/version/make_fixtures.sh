#!/bin/sh
# Makes the PE fixtures of the version-block tests and the values an
# independent reader (python3-pefile) finds in them. Run by hand, never by
# the tests: needs Debian's binutils-mingw-w64-x86-64 and python3-pefile.
#   sh make_fixtures.sh   (in this folder)
set -e
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '.text\n.globl start\nstart:\n  ret\n' > "$work/stub.s"
x86_64-w64-mingw32-as "$work/stub.s" -o "$work/stub.o"
for name in e4only b0only both fixed1234; do
  x86_64-w64-mingw32-windres -c 1252 --preprocessor=cat "$name.rc" -O coff -o "$work/$name.res.o"
  x86_64-w64-mingw32-ld -e start --subsystem windows -o "$name.exe" "$work/stub.o" "$work/$name.res.o"
done
x86_64-w64-mingw32-ld -e start --subsystem windows -o none.exe "$work/stub.o"
/usr/bin/python3 read_with_pefile.py e4only.exe b0only.exe both.exe fixed1234.exe none.exe > pefile_values.txt
