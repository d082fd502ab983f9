#!/usr/bin/env python3
# Writes md5_reference.txt: "length<TAB>hex digest" of texts made of the
# repeating pattern "0123456789abcdefghijklmnopqrstuvwxyz" cut to each
# length, digests from Python's hashlib.
import hashlib
pattern = "0123456789abcdefghijklmnopqrstuvwxyz"
with open("md5_reference.txt", "w") as out:
    out.write("# length\tmd5 of (pattern * 10)[:length], pattern = %s (hashlib)\n" % pattern)
    for n in (0, 55, 56, 63, 64, 119):
        text = (pattern * 10)[:n]
        out.write("%d\t%s\n" % (n, hashlib.md5(text.encode()).hexdigest()))
