#!/usr/bin/env python3
"""Times the Python package against pyproj on the same points held in NumPy
arrays, in one run: latitude/longitude (WGS84) to Krovak, to the National Grid
and to UTM zone 33, and back, each the fastest of a few repetitions; the
package in float metres (its default, the real-valued batch) and in whole
metres (whole=True, the whole-unit batch).

    VOSTREL_LIBRARY=build/native/libvostrel.so.1 VOSTREL_REGISTRY=config/vostrel.reg \\
        PYTHONPATH=python /usr/bin/python3 bench/python_bench.py [--points N] [--repeat R]

pyproj's pipelines: EPSG:4326 to EPSG:5514 (S-JTSK / Krovak East North; its
axes are the negated Krovak pair), EPSG:27700 (British National Grid) and
EPSG:32633 (UTM 33N). Prints a Markdown table of nanoseconds per point.
"""
import argparse
import platform
import time

import numpy as np
import pyproj

import vostrel

# (label, context, grid word, pyproj's grid, latitude range, longitude range)
CHAINS = [
    ("Krovak", "CZ", "Krovak", "EPSG:5514", (48.6, 51.0), (12.1, 18.8)),
    ("National Grid", "GB", "NatGrid", "EPSG:27700", (50.0, 58.5), (-6.0, 1.7)),
    ("UTM 33", "CZ", "UTM33", "EPSG:32633", (48.6, 51.0), (12.1, 18.8)),
]


def fastest(function, repeat: int) -> float:
    best = float("inf")
    for _ in range(repeat):
        start = time.perf_counter()
        function()
        best = min(best, time.perf_counter() - start)
    return best


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--points", type=int, default=10**6)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    n = args.points
    rng = np.random.default_rng(2026)
    path = "RecountCoordArray" if vostrel.has_batch_export() else "RecountCoord per point"
    print(f"{n} points, fastest of {args.repeat}; vostrel RecountCoordArrayReal and {path}, "
          f"pyproj {pyproj.__version__} (PROJ {pyproj.proj_version_str}), NumPy {np.__version__}, "
          f"Python {platform.python_version()}")
    print()
    print("| chain | vostrel ns/point | vostrel whole=True | pyproj ns/point | pyproj / vostrel |")
    print("|---|---:|---:|---:|---:|")
    for label, context, word, crs, (la0, la1), (lo0, lo1) in CHAINS:
        lat, lon = rng.uniform(la0, la1, n), rng.uniform(lo0, lo1, n)
        forward = vostrel.Converter(context, "FiLambda", word)
        whole = vostrel.Converter(context, "FiLambda", word, whole=True)
        p_forward = pyproj.Transformer.from_crs("EPSG:4326", crs)
        p_inverse = pyproj.Transformer.from_crs(crs, "EPSG:4326")
        x, y = forward.convert(lat, lon)
        wx, wy = whole.convert(lat, lon)
        px, py = p_forward.transform(lat, lon)
        rows = [
            (f"latitude/longitude to {label}", lambda: forward.convert(lat, lon), lambda: whole.convert(lat, lon),
             lambda: p_forward.transform(lat, lon)),
            (f"{label} to latitude/longitude", lambda: forward.inverse().convert(x, y),
             lambda: whole.inverse().convert(wx, wy), lambda: p_inverse.transform(px, py)),
        ]
        for name, ours, ours_whole, theirs in rows:
            t_ours, t_whole = fastest(ours, args.repeat), fastest(ours_whole, args.repeat)
            t_theirs = fastest(theirs, args.repeat)
            print(f"| {name} | {t_ours / n * 1e9:.0f} | {t_whole / n * 1e9:.0f} | {t_theirs / n * 1e9:.0f} "
                  f"| {t_theirs / t_ours:.2f} |")


if __name__ == "__main__":
    main()
