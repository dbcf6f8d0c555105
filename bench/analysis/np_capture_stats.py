#!/usr/bin/env python3
"""The statistics of `halvex8k stats` computed vectorised with numpy: the analysis bench's baseline.

    np_capture_stats.py FILE [THRESHOLD_DB]

The reports are found as np_report_reader.py finds them, decoded as one structured array and
converted to dB (10 log10 of energies above 1, else 0); then per gate and energy kind the
maximum, the mean of dB, the nearest-rank quantiles 0.5, 0.9 and 0.99 and the reports above the
threshold (30 dB without one), and the presence summary. Prints one JSON object: "seconds"
(the whole run from the file's bytes), "statistics_seconds" (the share after the reports are
decoded), "records", and per kind "max", "mean", "q" (one list of 16 per level), "above".
"""
import json
import os
import sys
import time

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "realtime"))
import np_report_reader  # noqa: E402

LEVELS = [0.5, 0.9, 0.99]


def stats(path, threshold):
    b = np.fromfile(path, dtype=np.uint8)
    idx, _, _ = np_report_reader.record_starts(b)
    rec = np.ascontiguousarray(b[idx[:, None] + np.arange(np_report_reader.RECORD.itemsize)]) \
        .view(np_report_reader.RECORD).reshape(-1)
    t0 = time.perf_counter()
    out = {"records": int(len(rec))}
    for kind in ("moving", "motionless"):
        e = rec[kind]
        db = np.where(e > 1, 10.0 * np.log10(np.maximum(e, 1).astype(np.float64)), 0.0)
        out[kind] = {
            "max": db.max(axis=0).tolist(),
            "mean": db.mean(axis=0).tolist(),
            "q": np.quantile(db, LEVELS, axis=0, method="inverted_cdf").tolist(),
            "above": (db > threshold).sum(axis=0).tolist(),
        }
    state = rec["state"] & 0x0F
    target = state != 0
    out["presence"] = {
        "reports": np.bincount(np.minimum(state, 4), minlength=5).tolist(),
        "detections": int((target & ~np.concatenate([[False], target[:-1]])).sum()),
        "range_histogram": np.bincount(np.minimum(rec["range"][target] // 70, 16), minlength=17).tolist(),
    }
    out["statistics_seconds"] = time.perf_counter() - t0
    return out


def main():
    if len(sys.argv) not in (2, 3):
        sys.stderr.write("usage: np_capture_stats.py FILE [THRESHOLD_DB]\n")
        return 1
    t0 = time.perf_counter()
    result = stats(sys.argv[1], float(sys.argv[2]) if len(sys.argv) == 3 else 30.0)
    result["seconds"] = time.perf_counter() - t0
    print(json.dumps(result))
    return 0


if __name__ == "__main__":
    sys.exit(main())
