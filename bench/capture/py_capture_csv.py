#!/usr/bin/env python3
"""Plain Python reader of a report stream capture file that writes the capture CSV.

    py_capture_csv.py FILE OUT [FPS]

Scans as py_report_reader.py does and writes one row per report with the header
index,time_s,state,range_m,moving_db_0..15,motionless_db_0..15,strongest_range_m: time = index /
FPS (7.0), dB = 10 log10(v) (0 for v <= 1), strongest_range_m = 0.7 m x the gate with the greatest
moving dB above 0 and above 30 dB (the lower gate of equals), 0 when none. Reals are written in
their shortest round-trip form, a trailing ".0" dropped. Prints one JSON object: records, seconds.
"""
import json
import math
import struct
import sys
import time

HEADER = b"\xf4\xf3\xf2\xf1"
TAILER = b"\xf8\xf7\xf6\xf5"
RECORD = struct.Struct("<BH16i16i")
TRIGGER_DB = 30.0


def db(v):
    return 10.0 * math.log10(v) if v > 1 else 0.0


def num(v):
    s = repr(v)
    return s[:-2] if s.endswith(".0") else s


def header():
    names = ["index", "time_s", "state", "range_m"]
    names += ["moving_db_%d" % g for g in range(16)]
    names += ["motionless_db_%d" % g for g in range(16)]
    names.append("strongest_range_m")
    return ",".join(names) + "\n"


def strongest(moving):
    best = -1
    for g, v in enumerate(moving):
        if v > 0.0 and v > TRIGGER_DB and (best < 0 or v > moving[best]):
            best = g
    return 0.0 if best < 0 else 0.7 * best


def convert(path, out_path, fps):
    with open(path, "rb") as f:
        data = f.read()
    records = 0
    p = 0
    end = len(data)
    with open(out_path, "w", newline="\n", buffering=1 << 20) as out:
        out.write(header())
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
                    dbs = [db(v) for v in fields[2:]]
                    cells = [str(records), num(records / fps), str(fields[0]), num(fields[1] / 100.0)]
                    cells += [num(v) for v in dbs]
                    cells.append(num(strongest(dbs[:16])))
                    out.write(",".join(cells) + "\n")
                    records += 1
                p += n + 10
            else:
                p += 6 + n
    return records


def main():
    if len(sys.argv) not in (3, 4):
        sys.stderr.write("usage: py_capture_csv.py FILE OUT [FPS]\n")
        return 1
    fps = float(sys.argv[3]) if len(sys.argv) == 4 else 7.0
    start = time.perf_counter()
    try:
        records = convert(sys.argv[1], sys.argv[2], fps)
    except OSError as e:
        sys.stderr.write("py_capture_csv.py: %s\n" % e)
        return 5
    print(json.dumps({"records": records, "seconds": time.perf_counter() - start}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
