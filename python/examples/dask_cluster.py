#!/usr/bin/env python3
"""Converts a large set of points in chunks on a local ``distributed`` cluster of
worker processes: latitude/longitude over the Czech Republic to Krovak and
back, reporting the failed points and the largest round-trip difference.

    python3 examples/dask_cluster.py                      # 10^8 points
    python3 examples/dask_cluster.py --points 1000000 --workers 2

The points are generated chunk by chunk in the workers and only the summary
comes back, so memory stays at a few chunks per worker whatever the size.
Each worker loads the native library itself: set VOSTREL_LIBRARY (or install
the library) and, for another configuration than the default,
VOSTREL_REGISTRY, before starting.
"""
import argparse
import os
import time

import dask.array as da
import distributed

import vostrel
import vostrel.dask


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--points", type=int, default=10**8, help="number of points (default 10^8)")
    parser.add_argument("--chunk", type=int, default=10**6, help="points per chunk (default 10^6)")
    parser.add_argument("--workers", type=int, default=min(8, os.cpu_count() or 1), help="worker processes")
    parser.add_argument("--context", default="CZ", help="the context holding the relations (default CZ)")
    args = parser.parse_args()

    to_grid = vostrel.Converter(args.context, "FiLambda", "Krovak")
    to_latlon = vostrel.Converter(args.context, "Krovak", "FiLambda")

    with distributed.LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        state = da.random.RandomState(2026)
        lat = state.uniform(48.6, 51.0, args.points, chunks=args.chunk)
        lon = state.uniform(12.1, 18.8, args.points, chunks=args.chunk)
        # Float metres, NaN at failed points, which the way back carries on.
        xf, yf = vostrel.dask.convert(lat, lon, to_grid)
        back_lat, back_lon = vostrel.dask.convert(xf, yf, to_latlon)
        summary = [
            da.isnan(xf).sum(),
            da.nanmin(xf), da.nanmax(xf), da.nanmin(yf), da.nanmax(yf),
            da.nanmax(abs(back_lat - lat)), da.nanmax(abs(back_lon - lon)),
        ]
        start = time.perf_counter()
        failed, x0, x1, y0, y1, dlat, dlon = client.compute(summary, sync=True)
        seconds = time.perf_counter() - start

    print(f"{args.points} points in {lat.numblocks[0]} chunks on {args.workers} worker processes: "
          f"{seconds:.1f} s, {2 * args.points / seconds / 1e6:.2f} million conversions per second")
    print(f"failed: {failed}; Krovak X {x0:.3f} to {x1:.3f}, Y {y0:.3f} to {y1:.3f}")
    print(f"largest round-trip difference: latitude {dlat * 3600:.6f}\", longitude {dlon * 3600:.6f}\"")


if __name__ == "__main__":
    main()
