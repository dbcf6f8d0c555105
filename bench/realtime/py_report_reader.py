#!/usr/bin/env python3
"""Plain reader of a report stream capture file: find the header, unpack with struct.

    py_report_reader.py FILE

Scans as the tool does: a header (F4 F3 F2 F1) and a 16-bit length N; a frame whose tailer
(F8 F7 F6 F5) sits at 6 + N is decoded when N = 131 and skipped otherwise; a bad tailer moves
the search on to where the tailer was expected. Every energy becomes 10 log10(v) dB (0 for
v <= 1). Prints one JSON object: records, other_length_frames, bad_tailers, db_sum (the sum of
all 32 dB values of every record), range_sum_m, seconds.
"""
import json
import math
import struct
import sys
import time

HEADER = b"\xf4\xf3\xf2\xf1"
TAILER = b"\xf8\xf7\xf6\xf5"
RECORD = struct.Struct("<BH16i16i")


def db(v):
    return 10.0 * math.log10(v) if v > 1 else 0.0


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    records = other = bad = 0
    db_sum = 0.0
    range_sum = 0.0
    p = 0
    end = len(data)
    while True:
        p = data.find(HEADER, p)
        if p < 0 or p + 10 > end:
            break
        (n,) = struct.unpack_from("<H", data, p + 4)
        if p + n + 10 > end:
            break
        if data[p + 6 + n:p + 10 + n] == TAILER:
            if n == 131:
                fields = RECORD.unpack_from(data, p + 6)
                range_sum += fields[1] / 100.0
                for v in fields[2:]:
                    db_sum += db(v)
                records += 1
            else:
                other += 1
            p += n + 10
        else:
            bad += 1
            p += 6 + n
    return {"records": records, "other_length_frames": other, "bad_tailers": bad, "db_sum": db_sum,
            "range_sum_m": range_sum}


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: py_report_reader.py FILE\n")
        return 1
    start = time.perf_counter()
    try:
        result = read(sys.argv[1])
    except OSError as e:
        sys.stderr.write("py_report_reader.py: %s\n" % e)
        return 5
    result["seconds"] = time.perf_counter() - start
    print(json.dumps(result))
    return 0


if __name__ == "__main__":
    sys.exit(main())
