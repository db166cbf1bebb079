"""``vostrel.geo``: shapely geometries and GeoPandas frames along a relation.

    >>> import geopandas, vostrel.geo
    >>> world = geopandas.read_file(geopandas.datasets.get_path("naturalearth_lowres"))
    >>> czechia = vostrel.geo.to_system(world[world.name == "Czechia"], "CZ", "Krovak")
    >>> czechia.crs                               # EPSG:5514, easting = -Y, northing = -X

Coordinates are in GIS order, as shapely, GeoPandas and data files hold
them: x the easting or the longitude (degrees), y the northing or the
latitude. A system is a word ("FiLambda", "Krovak", "NatGrid", "UTM33",
"WGS84", "Sevrinka") or an EPSG name ("EPSG:4326", "EPSG:4258",
"EPSG:5514", "EPSG:27700", "EPSG:32633", "EPSG:25833"); a word is written
as its system's EPSG code writes it (Krovak as EPSG:5514, UTM33 and WGS84
as EPSG:32633 with the northing positive; Sevrinka has no code and is the
library's pair). Every vertex of all the geometries of one call goes to the
library's real-valued batch (``RecountCoordArrayReal``) at once: grid values
are float metres, unrounded. Heights (z) pass through unchanged.

A geometry any of whose vertices fails (the chain fails there, or the point
or its result lies outside its grid's area, as swapped axes do) fails
whole: ``ConversionError``, or as ``errors`` says in ``to_system``.

shapely and GeoPandas are imported when first needed: the rest of the
package does not need them.
"""
from __future__ import annotations

import math
from typing import Any, Callable, List, NamedTuple, Optional, Sequence, Tuple

import numpy as np

from vostrel import _batch
from vostrel._library import ConversionError, native
from vostrel._systems import DEGREES_PER_RADIAN, RADIANS_PER_DEGREE, context_bytes, relations, resolve_system

__all__ = ["GeometryConverter", "convert", "transformer", "to_system"]


class _FileSystem(NamedTuple):
    """How a system's pair sits in GIS order: ``axes`` gives the x and y, each the
    library's x (1) or y (2), negative when negated; geographic values are degrees
    here and radians in the library. ``area`` bounds the library's pair."""

    name: str
    word: str  # the relation word
    epsg: int  # 0: none
    axes: Tuple[int, int]
    geographic: bool
    area: Optional[Tuple[float, float, float, float]]


# The grids' areas in the library's pair (the tool's, from resources/systems.def),
# and the names of data files' systems (the tool's convert-file has the same).
_KROVAK_AREA = (1, 2147483647, 1, 2147483647)
_NATGRID_AREA = (0, 699999, 0, 1299999)
_UTM_AREA = (-200000, 1200000, -9330000, 0)
_GEOGRAPHIC_AREA = (-math.pi / 2, math.pi / 2, -math.pi, math.pi)
_SYSTEMS = {s.name.upper(): s for s in (
    _FileSystem("Sevrinka", "Sevrinka", 0, (1, 2), False, (-300000, 300000, -400000, 200000)),
    _FileSystem("FiLambda", "FiLambda", 4326, (2, 1), True, _GEOGRAPHIC_AREA),
    _FileSystem("FiLambdaDecimal", "FiLambda", 4326, (2, 1), True, _GEOGRAPHIC_AREA),
    _FileSystem("EPSG:4326", "FiLambda", 4326, (2, 1), True, _GEOGRAPHIC_AREA),
    _FileSystem("EPSG:4258", "FiLambda", 4258, (2, 1), True, _GEOGRAPHIC_AREA),
    _FileSystem("Krovak", "Krovak", 5514, (-2, -1), False, _KROVAK_AREA),
    _FileSystem("EPSG:5514", "Krovak", 5514, (-2, -1), False, _KROVAK_AREA),
    _FileSystem("NatGrid", "NatGrid", 27700, (1, 2), False, _NATGRID_AREA),
    _FileSystem("EPSG:27700", "NatGrid", 27700, (1, 2), False, _NATGRID_AREA),
    _FileSystem("WGS84", "WGS84", 32633, (1, -2), False, _UTM_AREA),
    _FileSystem("UTM33", "WGS84", 32633, (1, -2), False, _UTM_AREA),
    _FileSystem("EPSG:32633", "WGS84", 32633, (1, -2), False, _UTM_AREA),
    _FileSystem("EPSG:25833", "WGS84", 25833, (1, -2), False, _UTM_AREA),
)}


_ALSO_HELD = {"FiLambda": [4979, 4937]}
_TWO_DIMENSIONAL = {4979: 4326, 4937: 4258}


def _file_system(name: str) -> _FileSystem:
    system = _SYSTEMS.get(str(name).upper())
    if system is None:
        hint = "; grid references are texts: geometries hold NatGrid's numbers" if str(name).upper() == "ORDSURV" else ""
        raise ValueError(f"{name!r} is no system of a geometry's coordinates "
                         f"(systems: {', '.join(s.name for s in _SYSTEMS.values())}){hint}")
    return system


def _inside(area: Optional[Tuple[float, float, float, float]], x: np.ndarray, y: np.ndarray) -> np.ndarray:
    if area is None:
        return np.ones(x.shape, bool)
    return (x >= area[0]) & (x <= area[1]) & (y >= area[2]) & (y <= area[3])


class GeometryConverter:
    """The relation from ``source`` to ``target`` of ``context``, for geometries in GIS order.

    ``ValueError`` for a name that is no system of a geometry, or a context
    without the relation (the same system on both sides without one copies).
    ``crs`` is the target's EPSG name ("EPSG:5514"), or None.
    """

    def __init__(self, context: str, source: str, target: str) -> None:
        self.context = context
        self.source = _file_system(source)
        self.target = _file_system(target)
        self._context = context_bytes(context)
        src, tgt = resolve_system(self.source.word), resolve_system(self.target.word)
        self.recount_typ: int = src.relation_code << 22 | tgt.relation_code
        held = native().IsRelation(self._context, self.recount_typ) != 0
        self.identity: bool = src.relation_code == tgt.relation_code and not held
        if not held and not self.identity:
            listed = ", ".join(f"{r.source}_{r.target}" for r in relations(context)) or "none"
            raise ValueError(f"context {context!r} holds no relation {self.source.word}_{self.target.word} "
                             f"(it holds: {listed})")
        self.crs: Optional[str] = f"EPSG:{self.target.epsg}" if self.target.epsg else None

    def __repr__(self) -> str:
        return f"GeometryConverter({self.context!r}, {self.source.name!r}, {self.target.name!r})"

    def arrays(self, x: Any, y: Any) -> Tuple[np.ndarray, np.ndarray, np.ndarray]:
        """Converts GIS-ordered coordinates (arrays of one shape) in one batch:
        float64 ``x`` and ``y`` of the target, NaN where a point failed, and
        which points converted."""
        fx, fy = np.broadcast_arrays(np.asarray(x, np.float64), np.asarray(y, np.float64))
        shape = fx.shape
        fx, fy = fx.reshape(-1), fy.reshape(-1)
        if self.identity:
            ok = np.isfinite(fx) & np.isfinite(fy)
            return np.where(ok, fx, np.nan).reshape(shape), np.where(ok, fy, np.nan).reshape(shape), ok.reshape(shape)
        px, py = _to_pair(self.source, fx, fy)
        ok = np.isfinite(px) & np.isfinite(py) & _inside(self.source.area, px, py)
        px[~ok] = 0.0
        py[~ok] = 0.0
        status = np.zeros(px.shape, np.int32)
        if px.size:
            _batch.recount_real(self._context, self.recount_typ, px, py, px, py, status)
        ok &= status.astype(bool)
        ok &= _inside(self.target.area, px, py)
        gx, gy = _from_pair(self.target, px, py)
        gx[~ok] = np.nan
        gy[~ok] = np.nan
        return gx.reshape(shape), gy.reshape(shape), ok.reshape(shape)

    def __call__(self, x: Any, y: Any, z: Any = None) -> Tuple[Any, ...]:
        """The function ``shapely.ops.transform`` takes: converts the coordinates
        of one part at once; ``ConversionError`` when one fails."""
        gx, gy, ok = self.arrays(x, y)
        if not ok.all():
            self._raise(int(np.size(ok) - np.count_nonzero(ok)), int(np.size(ok)), np.asarray(x).reshape(-1),
                        np.asarray(y).reshape(-1), int(np.flatnonzero(~ok.reshape(-1))[0]))
        if np.ndim(x) == 0:
            gx, gy = float(gx), float(gy)
        return (gx, gy) if z is None else (gx, gy, z)

    def _raise(self, failed: int, total: int, x: np.ndarray, y: np.ndarray, first: int) -> None:
        raise ConversionError(f"{self.source.name} to {self.target.name} in {self.context!r}: {failed} of {total} "
                              f"points failed, the first ({x[first]!r}, {y[first]!r}) (outside the relation's "
                              "domain or its grid's area; x and y swapped?)")

    def geometries(self, geometries: Sequence[Any]) -> Tuple[List[Any], np.ndarray]:
        """Converts shapely geometries (None allowed) with one batch for all their
        vertices: the converted geometries (None where one failed, or was None)
        and which converted."""
        from shapely import ops

        xs: List[np.ndarray] = []
        ys: List[np.ndarray] = []

        def collect(x: Any, y: Any, z: Any = None) -> Tuple[Any, ...]:
            xs.append(np.asarray(x, np.float64).reshape(-1))
            ys.append(np.asarray(y, np.float64).reshape(-1))
            return (x, y) if z is None else (x, y, z)

        parts: List[Tuple[int, int]] = []  # each geometry's first part and its end
        for geometry in geometries:
            start = len(xs)
            if geometry is not None:
                ops.transform(collect, geometry)
            parts.append((start, len(xs)))
        sizes = np.array([a.size for a in xs], np.int64)
        ends = np.cumsum(sizes)
        gx, gy, ok = self.arrays(np.concatenate(xs) if xs else np.zeros(0), np.concatenate(ys) if ys else np.zeros(0))
        failed_before = np.concatenate([[0], np.cumsum(~ok)])  # failed points before each index
        out: List[Any] = []
        converted = np.zeros(len(parts), bool)
        cursor = [0]

        def apply(x: Any, y: Any, z: Any = None) -> Tuple[Any, ...]:
            i = cursor[0]
            cursor[0] += 1
            begin, end = int(ends[i] - sizes[i]), int(ends[i])
            rx, ry = gx[begin:end], gy[begin:end]
            if np.ndim(x) == 0:
                rx, ry = float(rx[0]), float(ry[0])
            return (rx, ry) if z is None else (rx, ry, z)

        for g, (geometry, (first, last)) in enumerate(zip(geometries, parts)):
            if geometry is None:
                out.append(None)
                continue
            begin = int(ends[first] - sizes[first]) if last > first else 0
            end = int(ends[last - 1]) if last > first else 0
            if failed_before[end] - failed_before[begin] > 0:
                out.append(None)
                continue
            cursor[0] = first
            out.append(ops.transform(apply, geometry))
            converted[g] = True
        return out, converted


def _to_pair(system: _FileSystem, x: np.ndarray, y: np.ndarray) -> Tuple[np.ndarray, np.ndarray]:
    """The library's pair (radians for geographic values) from GIS-ordered values."""
    pair: List[np.ndarray] = [np.empty(0), np.empty(0)]
    for value, a in zip((x, y), system.axes):
        pair[abs(a) - 1] = -value if a < 0 else value.copy()
    if system.geographic:
        return pair[0] * RADIANS_PER_DEGREE, pair[1] * RADIANS_PER_DEGREE
    return pair[0], pair[1]


def _from_pair(system: _FileSystem, px: np.ndarray, py: np.ndarray) -> Tuple[np.ndarray, np.ndarray]:
    """GIS-ordered values from the library's pair."""
    pair = (px * DEGREES_PER_RADIAN, py * DEGREES_PER_RADIAN) if system.geographic else (px, py)
    out = [-pair[abs(a) - 1] if a < 0 else pair[abs(a) - 1].copy() for a in system.axes]
    return out[0], out[1]


def transformer(context: str, source: str, target: str) -> Callable[..., Tuple[Any, ...]]:
    """A function for ``shapely.ops.transform(f, geometry)``: each part's coordinates at once."""
    return GeometryConverter(context, source, target)


def convert(geometry: Any, context: str, source: str, target: str) -> Any:
    """One shapely geometry converted (every vertex in one batch); ``ConversionError``
    when a vertex fails."""
    conv = GeometryConverter(context, source, target)
    out, converted = conv.geometries([geometry])
    if geometry is not None and not converted[0]:
        from shapely import ops
        ops.transform(conv, geometry)  # raises, naming the first point that fails
    return out[0]


def to_system(frame: Any, context: str, target: str, source: Optional[str] = None, errors: str = "raise") -> Any:
    """A GeoDataFrame (or GeoSeries) with every geometry converted to ``target``.

    ``source`` defaults to the frame's CRS (its EPSG code; ``ValueError`` when
    it has none the library serves); given, it must agree with the frame's
    CRS where that has an EPSG code. The result is a copy with the CRS set to
    the target's EPSG code (None for the host grid), its index and columns as
    they were. Geometries that fail: ``errors="raise"`` raises
    ``ConversionError`` naming the count and the first index labels;
    ``"drop"`` leaves their rows out, ``"null"`` sets their geometry to None,
    ``"keep"`` keeps them unconverted.
    """
    if errors not in ("raise", "drop", "null", "keep"):
        raise ValueError(f'errors must be "raise", "drop", "null" or "keep", not {errors!r}')
    code = frame.crs.to_epsg() if frame.crs is not None else None
    if source is None:
        code = _TWO_DIMENSIONAL.get(code, code)
        if code is None:
            raise ValueError("the frame has no CRS with an EPSG code: give source=")
        source = f"EPSG:{code}"
    conv = GeometryConverter(context, source, target)
    # The three-dimensional forms of EPSG:4326 and EPSG:4258 hold latitudes and longitudes too.
    held = [s.epsg for s in _SYSTEMS.values() if s.word == conv.source.word] + _ALSO_HELD.get(conv.source.word, [])
    if code is not None and code not in held:
        raise ValueError(f"the frame's CRS is EPSG:{code}, not {conv.source.name}: give the source it is in "
                         "(or clear the frame's CRS: frame.crs = None)")
    series = frame.geometry if frame.ndim == 2 else frame
    out, converted = conv.geometries(list(series.values))
    present = np.array([g is not None for g in series.values], bool)
    failed = present & ~converted
    if failed.any() and errors == "raise":
        labels = ", ".join(repr(label) for label in list(series.index[failed])[:10])
        raise ConversionError(f"{conv.source.name} to {conv.target.name} in {context!r}: {int(failed.sum())} of "
                              f"{int(present.sum())} geometries failed (index {labels})")
    if errors == "keep":
        out = [original if bad else new for original, new, bad in zip(series.values, out, failed)]
    import geopandas

    geometry = geopandas.GeoSeries(out, index=series.index, crs=conv.crs)
    if frame.ndim == 2:
        result = frame.copy()
        result[series.name] = geometry
        result.crs = conv.crs  # the assignment keeps the frame's CRS where the geometry has none
    else:
        result = geometry
    if errors == "drop":
        result = result[~failed]
    return result
