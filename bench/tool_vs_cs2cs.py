#!/usr/bin/env python3
"""Times `vostrel convert` against PROJ's `cs2cs` on the same files of 10^6
points, for every chain of the shipped configuration that both can do, in
one run.

Each chain has one input file that both programs read as it is (latitude
and longitude in decimal degrees, with hemisphere letters, Krovak X Y as
EPSG:5513 writes them, UTM zone 33 and National Grid eastings and
northings); the points are pseudo-random over the chain's region, the same
on every run. Both write to a file on the same disk: whole metres for grids
(cs2cs -f %.0f), seven decimals for degrees (--decimal, cs2cs -f %.7f).
The figure is the wall time, best of --repeat runs. As a check that both do
the same job, the first 1000 results of each are compared (the largest
difference, in metres or degrees: the datum changes differ by metres).

    python3 bench/tool_vs_cs2cs.py build/native/bin/vostrel [--points 1000000] [--repeat 3] [--markdown]
        [--baseline OTHER/bin/vostrel] [--grid-precision N]

--grid-precision N (1 to 6) runs the tool's real-valued path: grid inputs
with N decimals, the tool with --grid-precision N, and cs2cs writing grids
with -f %.Nf (degrees keep seven decimals).

--baseline times a second build of the tool (an earlier commit) on the same
files, in its own column; it reads the same lines only where its input
forms allow (an earlier tool without hemisphere letters is left out of
those chains).
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

CONFIG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "config", "vostrel.reg")

# Regions: latitude and longitude boxes.
CZECHIA = (48.6, 51.0, 12.2, 18.8)
BRITAIN = (50.3, 58.5, -5.5, 1.7)


def lat_lon(rng, box):
    return rng.uniform(box[0], box[1]), rng.uniform(box[2], box[3])


# Each chain: name, context, FROM, TO, extra tool options, cs2cs source and
# target, cs2cs -f, the input line maker, whether the output is degrees.
def chains(decimals=0):
    def decimal(box):
        return lambda rng: "%.7f %.7f" % lat_lon(rng, box)

    def lettered(box):
        def make(rng):
            lat, lon = lat_lon(rng, box)
            return "%.7f%s %.7f%s" % (abs(lat), "N" if lat >= 0 else "S", abs(lon), "E" if lon >= 0 else "W")
        return make

    def uniform(x0, x1, y0, y1):
        if decimals > 0:
            return lambda rng: "%.*f %.*f" % (decimals, rng.uniform(x0, x1), decimals, rng.uniform(y0, y1))
        return lambda rng: "%d %d" % (rng.randint(x0, x1), rng.randint(y0, y1))

    krovak = uniform(950000, 1220000, 440000, 900000)      # X southwards, Y westwards (EPSG:5513)
    utm = uniform(300000, 700000, 5400000, 5650000)        # zone 33 over Czechia
    natgrid = uniform(150000, 650000, 20000, 950000)       # England, Wales, Scotland
    return [
        ("lat/lon -> Krovak", "CZ", "FiLambda", "Krovak", [], "EPSG:4326", "EPSG:5513", "%.0f", decimal(CZECHIA), False),
        ("lat/lon with N/E letters -> Krovak", "CZ", "FiLambda", "Krovak", [], "EPSG:4326", "EPSG:5513", "%.0f",
         lettered(CZECHIA), False),
        ("Krovak -> lat/lon", "CZ", "Krovak", "FiLambda", ["--decimal"], "EPSG:5513", "EPSG:4326", "%.7f", krovak, True),
        ("lat/lon -> UTM 33", "CZ", "FiLambda", "UTM33", [], "EPSG:4326", "EPSG:32633", "%.0f", decimal(CZECHIA), False),
        ("UTM 33 -> lat/lon", "CZ", "UTM33", "FiLambda", ["--decimal"], "EPSG:32633", "EPSG:4326", "%.7f", utm, True),
        ("UTM 33 -> Krovak", "CZ", "UTM33", "Krovak", [], "EPSG:32633", "EPSG:5513", "%.0f", utm, False),
        ("Krovak -> UTM 33", "CZ", "Krovak", "UTM33", [], "EPSG:5513", "EPSG:32633", "%.0f", krovak, False),
        ("lat/lon -> National Grid", "GB", "FiLambda", "NatGrid", [], "EPSG:4326", "EPSG:27700", "%.0f",
         decimal(BRITAIN), False),
        ("lat/lon with N/W letters -> National Grid", "GB", "FiLambda", "NatGrid", [], "EPSG:4326", "EPSG:27700",
         "%.0f", lettered(BRITAIN), False),
        ("National Grid -> lat/lon", "GB", "NatGrid", "FiLambda", ["--decimal"], "EPSG:27700", "EPSG:4326", "%.7f",
         natgrid, True),
    ]


def best_time(command, stdin_path, out_path, repeat):
    best = None
    for _ in range(repeat):
        with open(stdin_path, "rb") as stdin, open(out_path, "wb") as out:
            start = time.perf_counter()
            result = subprocess.run(command, stdin=stdin, stdout=out, stderr=subprocess.PIPE)
            elapsed = time.perf_counter() - start
        if result.returncode != 0:
            sys.exit("%s failed (%d): %s" % (" ".join(command), result.returncode, result.stderr[:500].decode()))
        best = elapsed if best is None else min(best, elapsed)
    return best


def largest_difference(a_path, b_path, lines=1000):
    worst = 0.0
    with open(a_path) as a, open(b_path) as b:
        for _ in range(lines):
            x, y = a.readline().split(), b.readline().split()
            if not x or not y:
                break
            worst = max(worst, abs(float(x[0]) - float(y[0])), abs(float(x[1]) - float(y[1])))
    return worst


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("tool")
    parser.add_argument("--points", type=int, default=1000000)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--markdown", action="store_true")
    parser.add_argument("--baseline", help="another vostrel to time on the same files")
    parser.add_argument("--grid-precision", type=int, default=0, help="decimals of grid values (the real path)")
    args = parser.parse_args()
    cs2cs = shutil.which("cs2cs")
    if cs2cs is None:
        sys.exit("cs2cs not found (apt-get install proj-bin)")
    rows = []
    with tempfile.TemporaryDirectory(prefix="vostrel-cs2cs-") as work:
        for name, context, source, target, extra, crs_from, crs_to, fmt, make, degrees in chains(args.grid_precision):
            if args.grid_precision > 0:
                extra = extra + ["--grid-precision", str(args.grid_precision)]
                if not degrees:
                    fmt = "%%.%df" % args.grid_precision
            rng = random.Random(name)
            path = os.path.join(work, "in.txt")
            with open(path, "w") as f:
                for _ in range(args.points):
                    f.write(make(rng) + "\n")
            ours, theirs = os.path.join(work, "vostrel.out"), os.path.join(work, "cs2cs.out")
            tool = [args.tool, "--registry", CONFIG, "convert", "--context", context, source, target] + extra
            t_tool = best_time(tool, path, ours, args.repeat)
            t_cs2cs = best_time([cs2cs, "-f", fmt, crs_from, crs_to], path, theirs, args.repeat)
            t_base = None
            if args.baseline and "letters" not in name and "UTM" not in name and args.grid_precision == 0:
                t_base = best_time([args.baseline] + tool[1:], path, os.path.join(work, "baseline.out"), args.repeat)
            rows.append((name, t_tool, t_cs2cs, largest_difference(ours, theirs), "°" if degrees else "m", t_base))
    if args.markdown:
        base = " baseline |" if args.baseline else ""
        print("| chain (%d points) | vostrel convert |%s cs2cs | cs2cs / vostrel | largest difference (first 1000) |"
              % (args.points, base))
        print("|---|---|%s---|---|---|" % ("---|" if args.baseline else ""))
        for name, a, b, d, unit, t in rows:
            column = (" %.2f s |" % t if t is not None else " |") if args.baseline else ""
            print("| %s | %.2f s |%s %.2f s | %.1f | %.2g %s |" % (name, a, column, b, b / a, d, unit))
    else:
        for name, a, b, d, unit, t in rows:
            print("%-44s vostrel %6.2f s   cs2cs %6.2f s   ratio %4.1f   diff %.2g %s%s" % (
                name, a, b, b / a, d, unit, "   baseline %.2f s" % t if t is not None else ""))
    # The whole-metre path is to be twice as fast as cs2cs, the real path
    # (--grid-precision) at least as fast.
    least = 2.0 if args.grid_precision == 0 else 1.0
    slow = [name for name, a, b, _, _, _ in rows if b / a < least]
    if slow:
        print("less than %g times as fast as cs2cs: %s" % (least, ", ".join(slow)), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
