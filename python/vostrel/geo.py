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

from typing import Any, Callable, List, Optional, Sequence, Tuple

import numpy as np

from vostrel._library import ConversionError, InputError
from vostrel._systems import System, resolve_system, systems
from vostrel.converter import Converter

__all__ = ["GeometryConverter", "convert", "transformer", "to_system"]

# The three-dimensional forms of EPSG:4326 and EPSG:4258 (a frame with
# heights): they hold latitudes and longitudes too, and the heights pass through.
_THREE_DIMENSIONAL = {4979: 4326, 4937: 4258}


def _file_name(name: str) -> System:
    """The name a geometry's coordinates are written in: an EPSG name as it is, a
    word as its system's first EPSG name (Krovak as EPSG:5514, UTM33 and WGS84
    as EPSG:32633, FiLambda as EPSG:4326), the host grid as its word."""
    named = resolve_system(name)
    if named.kind == "text":
        raise InputError(f"{name!r} is text (a grid reference): geometries hold NatGrid's numbers")
    if named.epsg:
        return named
    coded = [s for s in systems() if s.epsg and s.relation_code == named.relation_code]
    return coded[0] if coded else named


class GeometryConverter:
    """The relation from ``source`` to ``target`` of ``context``, for geometries in GIS order.

    ``RelationError`` (a ``ValueError``) for a name the package does not know or
    a context without the relation (the same system on both sides without one
    copies), ``InputError`` for a grid reference. ``crs`` is the target's EPSG
    name ("EPSG:5514"), or None. Built on ``vostrel.Converter`` between the
    EPSG names, whose ``transform`` converts in EPSG's axis order: longitude
    and latitude are swapped to and from GIS order here.
    """

    def __init__(self, context: str, source: str, target: str) -> None:
        self.context = context
        self.source = _file_name(source)
        self.target = _file_name(target)
        self.converter = Converter(context, self.source.word, self.target.word)
        self.crs: Optional[str] = f"EPSG:{self.target.epsg}" if self.target.epsg else None

    def __repr__(self) -> str:
        return f"GeometryConverter({self.context!r}, {self.source.word!r}, {self.target.word!r})"

    def arrays(self, x: Any, y: Any) -> Tuple[np.ndarray, np.ndarray, np.ndarray]:
        """Converts GIS-ordered coordinates (arrays of one shape) in one batch:
        float64 ``x`` and ``y`` of the target, NaN where a point failed, and
        which points converted."""
        fx, fy = np.broadcast_arrays(np.asarray(x, np.float64), np.asarray(y, np.float64))
        first, second = (fy, fx) if self.source.kind == "degrees" else (fx, fy)
        ra, rb = self.converter.transform(first, second)
        gx, gy = (rb, ra) if self.target.kind == "degrees" else (ra, rb)
        gx, gy = np.asarray(gx, np.float64), np.asarray(gy, np.float64)
        ok = np.isfinite(gx) & np.isfinite(gy)
        return gx, gy, ok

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
        raise ConversionError(f"{self.source.word} to {self.target.word} in {self.context!r}: {failed} of {total} "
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

    ``source`` defaults to the frame's CRS (its EPSG code; ``InputError`` when
    it has none the library serves); given, it must agree with the frame's
    CRS where that has an EPSG code. The result is a copy with the CRS set to
    the target's EPSG code (None for the host grid), its index and columns as
    they were. Geometries that fail: ``errors="raise"`` raises
    ``ConversionError`` naming the count and the first index labels;
    ``"drop"`` leaves their rows out, ``"null"`` sets their geometry to None,
    ``"keep"`` keeps them unconverted. Of a frame, the active geometry column
    is converted; any other geometry column keeps its values and its own CRS
    (``to_system(frame[name], ...)`` converts it).
    """
    if errors not in ("raise", "drop", "null", "keep"):
        raise InputError(f'errors must be "raise", "drop", "null" or "keep", not {errors!r}')
    code = frame.crs.to_epsg() if frame.crs is not None else None
    if source is None:
        code = _THREE_DIMENSIONAL.get(code, code)
        if code is None:
            raise InputError("the frame has no CRS with an EPSG code: give source=")
        source = f"EPSG:{code}"
    conv = GeometryConverter(context, source, target)
    held = {s.epsg for s in systems() if s.epsg and s.relation_code == conv.source.relation_code}
    if code is not None and _THREE_DIMENSIONAL.get(code, code) not in held:
        raise InputError(f"the frame's CRS is EPSG:{code}, not {conv.source.word}: give the source it is in "
                         "(or clear the frame's CRS: frame.crs = None)")
    series = frame.geometry if frame.ndim == 2 else frame
    out, converted = conv.geometries(list(series.values))
    present = np.array([g is not None for g in series.values], bool)
    failed = present & ~converted
    if failed.any() and errors == "raise":
        labels = ", ".join(repr(label) for label in list(series.index[failed])[:10])
        raise ConversionError(f"{conv.source.word} to {conv.target.word} in {context!r}: {int(failed.sum())} of "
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
