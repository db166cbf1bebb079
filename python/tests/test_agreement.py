# Point-for-point agreement with the C interface: every pair relation of the
# shipped configuration in whole units against RecountCoord and in float
# metres against RecountCoordArrayReal, each called here directly through
# ctypes (bit for bit); the integer and grid-reference results against the
# command-line tool (build/native/bin/vostrel convert), which parses the same
# decimal degrees into the same radians; and the float results against PROJ
# (pyproj) running the same operations.
import ctypes
import re
import subprocess

import numpy as np
import pytest

import vostrel
from vostrel import _library

# Each context's area, as latitude and longitude ranges in degrees, and its
# grid systems with ranges of whole numbers seen there.
AREAS = {
    "CZ": ((48.6, 51.0), (12.1, 18.8)),
    "CZHIST": ((48.6, 51.0), (12.1, 18.8)),
    "SK": ((47.8, 49.6), (17.0, 22.5)),
    "GB": ((50.0, 58.5), (-6.0, 1.7)),
}
COUNT = 500


def _points(context: str, source: str, rng: np.random.Generator, whole: bool = True):
    """Inputs of a source system: geographic points of the context's area, converted
    there by the package itself when the source is a grid (whole units, or with
    their fractions)."""
    (la0, la1), (lo0, lo1) = AREAS[context]
    lat, lon = rng.uniform(la0, la1, COUNT), rng.uniform(lo0, lo1, COUNT)
    if source == "FiLambda":
        return lat, lon
    x, y = vostrel.Converter(context, "FiLambda", source, whole=whole).convert(lat, lon)
    return np.asarray(x), np.asarray(y)


def _direct(context: str, code: int, source_kind: str, target_kind: str, x, y):
    """RecountCoord of each point, with radians in and out for geographic values."""
    lib = _library.native()
    ctype_in = ctypes.c_double if source_kind == "degrees" else ctypes.c_int32
    ctype_out = ctypes.c_double if target_kind == "degrees" else ctypes.c_int32
    results = []
    for px, py in zip(x, y):
        if source_kind == "degrees":
            px, py = px * 0.017453292519943295, py * 0.017453292519943295
        ix, iy, ox, oy = ctype_in(px), ctype_in(py), ctype_out(), ctype_out()
        request = _library.RecountRequest(context.encode(), code, ctypes.addressof(ix), ctypes.addressof(iy),
                                          ctypes.addressof(ox), ctypes.addressof(oy))
        if not lib.RecountCoord(ctypes.byref(request)):
            results.append(None)
        elif target_kind == "degrees":
            results.append((ox.value * 57.29577951308232, oy.value * 57.29577951308232))
        else:
            results.append((ox.value, oy.value))
    return results


PAIR_RELATIONS = [(r.context, r.source, r.target) for r in vostrel.relations()
                  if "OrdSurv" not in (r.source, r.target)]


@pytest.mark.parametrize("context, source, target", PAIR_RELATIONS)
def test_every_pair_relation_matches_recount_coord(context, source, target):
    rng = np.random.default_rng(hash((context, source, target)) & 0xFFFFFFFF)
    x, y = _points(context, source, rng)
    c = vostrel.Converter(context, source, target, whole=True)
    ox, oy = c.convert(x, y)
    expected = _direct(context, c.recount_typ, c.source.kind, c.target.kind, x, y)
    mask = np.ma.getmaskarray(ox)
    for i, want in enumerate(expected):
        if want is None:
            assert mask[i] or np.isnan(ox[i])
        else:
            assert (ox[i], oy[i]) == want, (i, x[i], y[i])


def _direct_real(context: str, code: int, source_kind: str, target_kind: str, x, y):
    """RecountCoordArrayReal of all points at once, with radians in and out for
    geographic values; None at the failed points."""
    export = _library.native().RecountCoordArrayReal
    scale_in = 0.017453292519943295 if source_kind == "degrees" else 1.0
    scale_out = 57.29577951308232 if target_kind == "degrees" else 1.0
    n = len(x)
    ix = (ctypes.c_double * n)(*[v * scale_in for v in x])
    iy = (ctypes.c_double * n)(*[v * scale_in for v in y])
    ox, oy, status = (ctypes.c_double * n)(), (ctypes.c_double * n)(), (ctypes.c_int32 * n)()
    export(context.encode(), code, n, ix, iy, ox, oy, status)
    return [(ox[i] * scale_out, oy[i] * scale_out) if status[i] else None for i in range(n)]


@pytest.mark.parametrize("context, source, target", PAIR_RELATIONS)
def test_every_pair_relation_in_float_metres_matches_the_real_export(context, source, target):
    rng = np.random.default_rng(hash((context, target, source)) & 0xFFFFFFFF)
    x, y = _points(context, source, rng, whole=False)
    assert source == "FiLambda" or (x != np.floor(x)).all()  # grid inputs with their fractions
    c = vostrel.Converter(context, source, target)
    ox, oy = c.convert(x, y)
    assert ox.dtype == np.float64 and oy.dtype == np.float64
    expected = _direct_real(context, c.recount_typ, c.source.kind, c.target.kind, x, y)
    for i, want in enumerate(expected):
        if want is None:
            assert np.isnan(ox[i]) and np.isnan(oy[i])
        else:
            assert (ox[i], oy[i]) == want, (i, x[i], y[i])


# PROJ running the operations of the shipped chains: the configuration's
# Helmert parameters as a position-vector Helmert (each direction's own
# parameters, the reverse ones negated as the configuration holds them), then
# PROJ's krovak (axes: easting -Y, northing -X of our pair) or tmerc with the
# National Grid's definition; utm zone 33 for the WGS84 grid.
def _helmert(p, sign):
    x, y, z, s, rx, ry, rz = (sign * v for v in p)
    return (f"+step +proj=helmert +x={x} +y={y} +z={z} +rx={rx} +ry={ry} +rz={rz} +s={s} "
            "+convention=position_vector ")


_BESSEL = "+ellps=bessel"
_AIRY = "+a=6377563.396 +b=6356256.909"
_KROVAK = "+proj=krovak +ellps=bessel"
_NATIONAL_GRID = "+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 " + _AIRY
# context, grid word, the grid's datum parameters (towards ETRS89: x, y, z, scale, rx, ry, rz), its
# ellipsoid, its projection, whether PROJ's axes are our pair negated and swapped, the largest
# difference in metres (forward and inverse).
PROJ_CASES = [
    ("CZ", "Krovak", (570.8, 85.7, 462.8, 3.56, 4.998, 1.587, 5.261), _BESSEL, _KROVAK, True, 0.001),
    ("SK", "Krovak", (485.0, 169.5, 483.8, 0, 7.786, 4.398, 4.103), _BESSEL, _KROVAK, True, 0.001),
    # The inverse up to 0.8 mm: the OS parameters' larger scale change (20 ppm).
    ("GB", "NatGrid", (446.448, -125.157, 542.060, -20.4894, 0.1502, 0.2470, 0.8421), _AIRY, _NATIONAL_GRID,
     False, 0.0015),
    # The classical series' own truncation: a few millimetres at 3.9 deg from the central meridian.
    ("CZ", "UTM33", None, None, "+proj=utm +zone=33 +ellps=WGS84", False, 0.01),
]


@pytest.mark.parametrize("context, word, helmert, ellipsoid, projection, swapped, tolerance", PROJ_CASES)
def test_float_metres_agree_with_proj(context, word, helmert, ellipsoid, projection, swapped, tolerance):
    pyproj = pytest.importorskip("pyproj")
    if helmert is None:
        forward = inverse = pyproj.Transformer.from_pipeline(projection)
    else:
        forward = pyproj.Transformer.from_pipeline(
            f"+proj=pipeline +step +proj=cart +ellps=WGS84 {_helmert(helmert, -1)}+step +inv +proj=cart {ellipsoid} "
            f"+step {projection}")
        inverse = pyproj.Transformer.from_pipeline(
            f"+proj=pipeline +step +inv {projection} +step +proj=cart {ellipsoid} {_helmert(helmert, 1)}"
            "+step +inv +proj=cart +ellps=WGS84")
    (la0, la1), (lo0, lo1) = AREAS[context]
    grid = np.meshgrid(np.linspace(la0, la1, 120), np.linspace(lo0, lo1, 120))
    lat, lon = grid[0].ravel(), grid[1].ravel()
    c = vostrel.Converter(context, "FiLambda", word)
    x, y = c.transform(lat, lon, errcheck=True)
    e, n = forward.transform(lon, lat)
    px, py = (-n, -e) if swapped else (e, n)
    assert np.hypot(x - px, y - py).max() <= tolerance
    back_lat, back_lon = c.inverse().transform(px, py, errcheck=True)
    if helmert is None:
        want_lon, want_lat = inverse.transform(e, n, direction="INVERSE")
    else:
        want_lon, want_lat = inverse.transform(e, n)
    metres = np.hypot((back_lat - want_lat) * 111320, (back_lon - want_lon) * 111320 * np.cos(np.radians(lat)))
    assert metres.max() <= tolerance


def _tool(tool: str, context: str, source: str, target: str, lines: list, *options: str) -> list:
    result = subprocess.run([tool, "convert", "--registry", _library.configuration()[0] or "", "--context", context,
                             *options, source, target], input="".join(lines), capture_output=True, text=True,
                            check=True)
    return result.stdout.splitlines()


@pytest.mark.parametrize("context, target", [("CZ", "Krovak"), ("SK", "Krovak"), ("CZ", "WGS84"),
                                             ("GB", "NatGrid"), ("CZ", "Sevrinka")])
def test_geographic_to_grids_matches_the_tool(tool, context, target):
    rng = np.random.default_rng(5)
    lat, lon = _points(context, "FiLambda", rng)
    out = vostrel.Converter(context, "FiLambda", target, whole=True).convert(lat, lon, errors="raise")
    lines = [f"{a!r} {b!r}\n" for a, b in zip(lat, lon)]
    printed = _tool(tool, context, "FiLambdaDecimal", target, lines)
    assert [f"{a} {b}" for a, b in zip(*out)] == printed


@pytest.mark.parametrize("context, source, target", [("CZ", "FiLambdaDecimal", "Krovak"), ("SK", "Krovak", "UTM33"),
                                                     ("GB", "FiLambdaDecimal", "NatGrid"),
                                                     ("CZ", "Sevrinka", "FiLambdaDecimal"),
                                                     ("CZ", "UTM33", "Krovak")])
def test_float_metres_match_the_tool_with_grid_precision(tool, context, source, target):
    # The tool's --grid-precision reads and writes grid values unrounded
    # through the same real-valued batch: the package's floats and the
    # tool's texts agree to the last decimal printed (within the fast
    # kernels' 1e-6 m of the extended steps where the two take different
    # paths, and the printing's half unit).
    if "--grid-precision" not in subprocess.run([tool, "convert", "--help"], capture_output=True, text=True).stdout:
        pytest.skip("the tool has no --grid-precision")
    rng = np.random.default_rng(11)
    x, y = _points(context, "FiLambda" if source == "FiLambdaDecimal" else source, rng, whole=False)
    lines = [f"{a:.6f} {b:.6f}" for a, b in zip(x, y)]
    x, y = np.array([[float(v) for v in line.split()] for line in lines]).T  # the values the texts hold
    c = vostrel.Converter(context, source, target)
    ox, oy = c.convert(x, y, errors="raise")
    grid_out = c.target.kind == "int"
    printed = _tool(tool, context, source, target, [line + "\n" for line in lines], "--grid-precision", "6",
                    "--precision", "9")
    tolerance = 1.5e-6 if grid_out else 1.5e-9
    tool_x, tool_y = np.array([[float(v) for v in line.split()] for line in printed]).T
    assert np.abs(tool_x - ox).max() <= tolerance and np.abs(tool_y - oy).max() <= tolerance


def test_geographic_to_grid_references_matches_the_tool(tool):
    # Points at sea have no grid square: the tool answers each with the
    # placeholder "*" in its place and reports it on standard error.
    lat, lon = _points("GB", "FiLambda", np.random.default_rng(5))
    refs = vostrel.Converter("GB", "FiLambda", "OrdSurv").convert(lat, lon)
    result = subprocess.run([tool, "convert", "--registry", _library.configuration()[0] or "", "--context", "GB",
                             "FiLambdaDecimal", "OrdSurv"], input="".join(f"{a!r} {b!r}\n" for a, b in zip(lat, lon)),
                            capture_output=True, text=True)
    assert [r if r is not None else "*" for r in refs] == result.stdout.splitlines()
    failed_lines = [int(m) for m in re.findall(r"^vostrel convert: line (\d+):", result.stderr, re.M)]
    assert [i + 1 for i, r in enumerate(refs) if r is None] == failed_lines
    assert failed_lines


def test_grid_references_to_grid_match_the_tool(tool):
    rng = np.random.default_rng(9)
    refs = vostrel.Converter("GB", "FiLambda", "OrdSurv").convert(*_points("GB", "FiLambda", rng))
    refs = [r for r in refs if r is not None]
    e, n = vostrel.Converter("GB", "OrdSurv", "NatGrid", whole=True).convert_text(refs, errors="raise")
    printed = _tool(tool, "GB", "OrdSurv", "NatGrid", [f"{r}\n" for r in refs])
    assert [f"{a} {b}" for a, b in zip(e, n)] == printed


def test_grid_reference_texts_read_as_the_tool_reads_them(tool):
    # The package (vostrel.grid_reference) and the tool both read a grid
    # reference through the library's ExpandGridRef: held to each other here,
    # over every form the rule names and the ways a text fails it.
    texts = ["TQ 388 773", "TQ388773", "tq 38 77", "NN1666771283", "NN 16667 71283", "NN 1 7", "SV 0 0",
             " TQ\t388 773 ", "TQ 3 7", "TQ 3877", "TQ 38800 77300", "NN 16667", "NN 166667 712833", "TQ 38 773",
             "TQ 1 2 3", "TQ", "T 388 773", "TQ 388 773x", "1Q 388 773", "TQ 38877", "TQ 00000 00000",
             "TQ 12345678901", "TQ 1234567890"]
    result = subprocess.run([tool, "convert", "--registry", _library.configuration()[0] or "", "--context", "GB",
                             "-d", ";", "OrdSurv", "OrdSurv"], input="".join(f"{t}\n" for t in texts),
                            capture_output=True, text=True)
    # (The tool keeps the blanks around a field it rewrites.)
    assert [line.strip() for line in result.stdout.splitlines()] == [vostrel.grid_reference(t) or "*" for t in texts]
