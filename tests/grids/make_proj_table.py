#!/usr/bin/env python3
"""Writes tests/grids/proj_hgridshift.txt: PROJ's hgridshift (run through
cct) at test points of the NTv2 grids of Debian's proj-data, forward and
inverse, for the Grid family's tests on both builds.

Each line: grid direction lat lon latOut lonOut, in degrees (east
positive, 17 significant digits); "fail" for both outputs where PROJ gives
no point. The points: nodes and cell interiors on a coarse lattice, points
a hundredth of a cell inside each edge, and a tenth of a cell and a whole
cell outside each edge.

    tests/grids/make_proj_table.py [/usr/share/proj] > tests/grids/proj_hgridshift.txt
"""
import struct
import subprocess
import sys

GRIDS = ["BETA2007.gsb", "ntf_r93.gsb", "nzgd2kgrid0005.gsb", "CHENYX06.gsb", "CHENYX06_etrs.gsb"]


def subgrid(path):
    data = open(path, "rb").read()
    order = "<" if struct.unpack("<i", data[8:12])[0] == 11 else ">"
    at = 176
    value = lambda k: struct.unpack(order + "d", data[at + 16 * k + 8:at + 16 * k + 16])[0]
    south, north, east, west, res_lat, res_lon = (value(k) / 3600 for k in range(4, 10))
    return south, north, -west, -east, res_lat, res_lon


def points(south, north, west, east, res_lat, res_lon):
    rows = round((north - south) / res_lat)
    columns = round((east - west) / res_lon)
    for y in range(0, rows + 1, max(1, rows // 8)):
        for x in range(0, columns + 1, max(1, columns // 8)):
            lat, lon = south + y * res_lat, west + x * res_lon
            yield lat, lon
            yield lat + 0.3125 * res_lat, lon + 0.71875 * res_lon
    for inside in (0.01, -0.1, -1.0):
        for k in range(0, 11):
            lat = south + (north - south) * k / 10
            lon = west + (east - west) * k / 10
            yield lat, west + inside * res_lon
            yield lat, east - inside * res_lon
            yield south + inside * res_lat, lon
            yield north - inside * res_lat, lon


def run(grid, inverse, pts):
    text = "".join("%.17g %.17g 0 0\n" % (lon, lat) for lat, lon in pts)
    command = ["cct", "-d", "15"] + (["-I"] if inverse else []) + ["+proj=hgridshift", "+grids=" + grid]
    out = subprocess.run(command, input=text, capture_output=True, text=True, check=True).stdout
    results = []
    for line in out.splitlines():
        if line.startswith("#"):
            results.append(None)
        elif line.strip() and not line.startswith(" ("):
            lon, lat = (float(v) for v in line.split()[:2])
            results.append((lat, lon) if abs(lat) < 1e30 and abs(lon) < 1e30 else None)
    assert len(results) == len(pts), (grid, len(results), len(pts))
    return results


def main():
    directory = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/proj"
    print("# PROJ hgridshift through cct (tests/grids/make_proj_table.py): grid direction lat lon latOut lonOut, degrees")
    for grid in GRIDS:
        pts = list(points(*subgrid(directory + "/" + grid)))
        for inverse in (False, True):
            for (lat, lon), result in zip(pts, run(grid, inverse, pts)):
                out = "fail fail" if result is None else "%.17g %.17g" % result
                print("%s %s %.17g %.17g %s" % (grid, "inverse" if inverse else "forward", lat, lon, out))


main()
