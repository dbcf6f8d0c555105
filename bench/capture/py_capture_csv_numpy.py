#!/usr/bin/env python3
"""Vectorised (numpy) Python reader of a capture file that writes the capture CSV.

    py_capture_csv_numpy.py FILE OUT [FPS]

The frame scan of bench/realtime/py_report_reader.py and the CSV of `halvex8k replay --csv`
(time = index / FPS, dB = 10 log10(v), 0 for v <= 1, strongest_range_m = 0.7 m x the gate with
the greatest moving dB above 0 and above 30 dB, the lower of equals), with the work done on whole
arrays: header candidates found at once, runs of back-to-back frames taken together, the
reports decoded through a structured dtype, dB and the strongest gate as array operations, and
the text too: every cell of a block of rows converted by numpy's own shortest round-trip
formatting at once, then the cells' bytes packed into rows without a Python loop over them.
Prints one JSON object: records, seconds. Exits 3 when numpy is not installed.
"""
import json
import os
import sys
import time

# numpy's AVX-512 log10 differs from the C library's in the last bit now and then; without it
# numpy calls the C library, so the CSV is byte for byte the plain reader's (and the tool's).
os.environ.setdefault("NPY_DISABLE_CPU_FEATURES", "AVX512F AVX512CD AVX512_SKX AVX512_CLX AVX512_CNL AVX512_ICL")

try:
    import numpy as np
except ImportError:
    sys.stderr.write("py_capture_csv_numpy.py: numpy is not installed\n")
    sys.exit(3)

TRIGGER_DB = 30.0
RECORD = np.dtype([("state", "u1"), ("range", "<u2"), ("moving", "<i4", 16), ("still", "<i4", 16)])


def header():
    names = ["index", "time_s", "state", "range_m"]
    names += ["moving_db_%d" % g for g in range(16)]
    names += ["motionless_db_%d" % g for g in range(16)]
    names.append("strongest_range_m")
    return ",".join(names) + "\n"


def frames(b):
    """Payload offsets of the good 131-byte frames, in the order the sequential scan finds them."""
    end = len(b)
    if end < 10:
        return np.zeros(0, dtype=np.int64)
    cand = np.flatnonzero((b[:-3] == 0xF4) & (b[1:-2] == 0xF3) & (b[2:-1] == 0xF2) & (b[3:] == 0xF1))
    cand = cand[cand + 10 <= end]
    n = b[np.minimum(cand + 4, end - 1)].astype(np.int64) | (b[np.minimum(cand + 5, end - 1)].astype(np.int64) << 8)
    complete = cand + n + 10 <= end
    t = np.minimum(cand + 6 + n, end - 4)
    good = complete & (b[t] == 0xF8) & (b[t + 1] == 0xF7) & (b[t + 2] == 0xF6) & (b[t + 3] == 0xF5)
    resume = np.where(good, cand + n + 10, cand + 6 + n)
    nxt = np.searchsorted(cand, resume)  # the candidate the scan moves on to
    idx = np.arange(len(cand))
    # A run of candidates where each leads to the next is taken whole; the scan only steps in
    # Python between runs.
    follows = (nxt == idx + 1) & complete
    breaks = np.flatnonzero(~follows)
    taken = []
    i = 0
    while i < len(cand):
        j = breaks[np.searchsorted(breaks, i)] if len(breaks) else len(cand) - 1
        if not complete[j]:
            # The scan stops at an incomplete frame; the run before it is kept.
            taken.append((i, j))
            break
        taken.append((i, j + 1))
        i = nxt[j]
    keep = np.zeros(len(cand), dtype=bool)
    for a, z in taken:
        keep[a:z] = True
    keep &= good & (n == 131)
    return cand[keep] + 6


CELL = 24  # the longest shortest round-trip text of a double


def cell_text(values):
    """Each value's shortest round-trip text as fixed-width bytes, integral values without ".0"."""
    values = np.asarray(values, dtype=np.float64)
    text = values.astype("S%d" % CELL)
    integral = (values == np.floor(values)) & (np.abs(values) < 1e15)
    return np.where(integral, values.astype(np.int64).astype("S%d" % CELL), text)


def rows_text(columns):
    """The CSV text of rows whose cells are columns (rows x cells of fixed-width bytes)."""
    count, cells = columns.shape
    raw = columns.view(np.uint8).reshape(count, cells, CELL)
    packed = np.zeros((count, cells, CELL + 1), dtype=np.uint8)
    packed[:, :, :CELL] = raw
    # The separator goes right after each cell's text; the padding bytes left are dropped.
    length = (raw != 0).sum(axis=2)
    sep = np.full((count, cells), ord(","), dtype=np.uint8)
    sep[:, -1] = ord("\n")
    r, c = np.indices((count, cells))
    packed[r, c, length] = sep
    flat = packed.reshape(-1)
    return flat[flat != 0].tobytes()


def convert(path, out_path, fps):
    b = np.fromfile(path, dtype=np.uint8)
    offs = frames(b)
    rec = b[offs[:, None] + np.arange(131)].copy().view(RECORD).reshape(-1)
    moving = rec["moving"].astype(np.float64)
    still = rec["still"].astype(np.float64)
    with np.errstate(divide="ignore", invalid="ignore"):
        mdb = np.where(moving > 1, 10.0 * np.log10(moving), 0.0)
        sdb = np.where(still > 1, 10.0 * np.log10(still), 0.0)
    mask = (mdb > 0.0) & (mdb > TRIGGER_DB)
    best = np.argmax(np.where(mask, mdb, -np.inf), axis=1)
    strongest = np.where(mask.any(axis=1), 0.7 * best, 0.0)
    count = len(rec)
    index = np.arange(count)
    with open(out_path, "wb", buffering=1 << 20) as out:
        out.write(header().encode())
        step = 65536
        for start in range(0, count, step):
            end = min(start + step, count)
            block = rec[start:end]
            columns = np.empty((end - start, 37), dtype="S%d" % CELL)
            columns[:, 0] = index[start:end].astype("S%d" % CELL)
            columns[:, 1] = cell_text(index[start:end] / fps)
            columns[:, 2] = block["state"].astype("S%d" % CELL)
            columns[:, 3] = cell_text(block["range"] / 100.0)
            columns[:, 4:20] = cell_text(mdb[start:end])
            columns[:, 20:36] = cell_text(sdb[start:end])
            columns[:, 36] = cell_text(strongest[start:end])
            out.write(rows_text(columns))
    return count


def main():
    if len(sys.argv) not in (3, 4):
        sys.stderr.write("usage: py_capture_csv_numpy.py FILE OUT [FPS]\n")
        return 1
    fps = float(sys.argv[3]) if len(sys.argv) == 4 else 7.0
    start = time.perf_counter()
    try:
        records = convert(sys.argv[1], sys.argv[2], fps)
    except OSError as e:
        sys.stderr.write("py_capture_csv_numpy.py: %s\n" % e)
        return 5
    print(json.dumps({"records": records, "seconds": time.perf_counter() - start}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
