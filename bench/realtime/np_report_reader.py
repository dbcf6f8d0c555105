#!/usr/bin/env python3
"""Vectorised reader of a report stream capture file (numpy): the second Python baseline.

    np_report_reader.py FILE

Same scan and the same JSON as py_report_reader.py: header candidates and their tailers are
found for the whole file at once, a short walk over the candidates keeps the frames the
sequential scan would take, and the records are decoded as one structured array.
"""
import json
import sys
import time

import numpy as np

HEADER = (0xF4, 0xF3, 0xF2, 0xF1)
TAILER = (0xF8, 0xF7, 0xF6, 0xF5)
RECORD = np.dtype([("state", "u1"), ("range", "<u2"), ("moving", "<i4", 16), ("motionless", "<i4", 16)])


def record_starts(b):
    """The payload offsets of the 131-byte reports in b (the bytes of a file), in file order, and
    the counts of other-length frames and bad tailers."""
    n = len(b)
    if n < 10:
        return np.zeros(0, dtype=np.int64), 0, 0
    cand = np.flatnonzero((b[:-3] == HEADER[0]) & (b[1:-2] == HEADER[1]) & (b[2:-1] == HEADER[2]) & (b[3:] == HEADER[3]))
    cand = cand[cand + 10 <= n]
    lengths = b[cand + 4].astype(np.int64) | (b[cand + 5].astype(np.int64) << 8)
    t = cand + 6 + lengths
    inside = t + 4 <= n
    tc = np.where(inside, t, 0)
    tail_ok = inside & (b[tc] == TAILER[0]) & (b[tc + 1] == TAILER[1]) & (b[tc + 2] == TAILER[2]) & (b[tc + 3] == TAILER[3])

    # The sequential rule: a frame moves the search past itself, a bad tailer to where the
    # tailer was expected; candidates inside a skipped stretch are not headers.
    starts = []
    other = bad = 0
    p = 0
    i = 0
    count = len(cand)
    cand_l = cand.tolist()
    len_l = lengths.tolist()
    ok_l = tail_ok.tolist()
    while i < count:
        c = cand_l[i]
        if c < p:
            i = int(np.searchsorted(cand, p))
            continue
        length = len_l[i]
        if c + length + 10 > n:
            break
        if ok_l[i]:
            if length == 131:
                starts.append(c + 6)
            else:
                other += 1
            p = c + length + 10
        else:
            bad += 1
            p = c + 6 + length
        i += 1
    return np.asarray(starts, dtype=np.int64), other, bad


def read(path):
    b = np.fromfile(path, dtype=np.uint8)
    idx, other, bad = record_starts(b)
    offsets = np.arange(RECORD.itemsize)
    db_sum = 0.0
    range_sum = 0.0
    # Gathered in chunks: one index array for all records would take 8 bytes per file byte.
    for k in range(0, len(idx), 32768):
        rec = np.ascontiguousarray(b[idx[k:k + 32768, None] + offsets]).view(RECORD).reshape(-1)
        energies = np.concatenate([rec["moving"], rec["motionless"]], axis=1).astype(np.float64)
        db_sum += float(np.where(energies > 1, 10.0 * np.log10(np.maximum(energies, 1.0)), 0.0).sum())
        range_sum += float(rec["range"].astype(np.float64).sum())
    return {"records": int(len(idx)), "other_length_frames": other, "bad_tailers": bad,
            "db_sum": db_sum, "range_sum_m": range_sum / 100.0}


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: np_report_reader.py FILE\n")
        return 1
    t0 = time.perf_counter()
    result = read(sys.argv[1])
    result["seconds"] = time.perf_counter() - t0
    print(json.dumps(result))
    return 0


if __name__ == "__main__":
    sys.exit(main())
