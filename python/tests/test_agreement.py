# Point-for-point agreement with the C interface: every pair relation of the
# shipped configuration against RecountCoord called here directly through
# ctypes (bit for bit), and the integer and grid-reference results against the
# command-line tool (build/native/bin/vostrel convert), which parses the same
# decimal degrees into the same radians.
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


def _points(context: str, source: str, rng: np.random.Generator):
    """Inputs of a source system: geographic points of the context's area, converted
    there by the package itself when the source is a grid."""
    (la0, la1), (lo0, lo1) = AREAS[context]
    lat, lon = rng.uniform(la0, la1, COUNT), rng.uniform(lo0, lo1, COUNT)
    if source == "FiLambda":
        return lat, lon
    x, y = vostrel.Converter(context, "FiLambda", source).convert(lat, lon)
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
    c = vostrel.Converter(context, source, target)
    ox, oy = c.convert(x, y)
    expected = _direct(context, c.recount_typ, c.source.kind, c.target.kind, x, y)
    mask = np.ma.getmaskarray(ox)
    for i, want in enumerate(expected):
        if want is None:
            assert mask[i] or np.isnan(ox[i])
        else:
            assert (ox[i], oy[i]) == want, (i, x[i], y[i])


def _tool(tool: str, context: str, source: str, target: str, lines: list) -> list:
    result = subprocess.run([tool, "convert", "--registry", _library.configuration()[0] or "", "--context", context,
                             source, target], input="".join(lines), capture_output=True, text=True, check=True)
    return result.stdout.splitlines()


@pytest.mark.parametrize("context, target", [("CZ", "Krovak"), ("SK", "Krovak"), ("CZ", "WGS84"),
                                             ("GB", "NatGrid"), ("CZ", "Sevrinka")])
def test_geographic_to_grids_matches_the_tool(tool, context, target):
    rng = np.random.default_rng(5)
    lat, lon = _points(context, "FiLambda", rng)
    out = vostrel.Converter(context, "FiLambda", target).convert(lat, lon, errors="raise")
    lines = [f"{a!r} {b!r}\n" for a, b in zip(lat, lon)]
    printed = _tool(tool, context, "FiLambdaDecimal", target, lines)
    assert [f"{a} {b}" for a, b in zip(*out)] == printed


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
    e, n = vostrel.Converter("GB", "OrdSurv", "NatGrid").convert_text(refs, errors="raise")
    printed = _tool(tool, "GB", "OrdSurv", "NatGrid", [f"{r}\n" for r in refs])
    assert [f"{a} {b}" for a, b in zip(e, n)] == printed


def test_grid_reference_texts_read_as_the_tool_reads_them(tool):
    # The package's reading of a grid reference (vostrel.grid_reference) and
    # the tool's are two codes of one rule: both are held to each other here,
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
