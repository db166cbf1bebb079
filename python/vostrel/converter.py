"""``Converter``: one relation of one context, applied to scalars, sequences and
NumPy arrays of any shape.

Latitude and longitude are degrees on this side (radians with
``transform(..., radians=True)``) and radians inside the library (the factors
of the library's own text exports). Grid values are float64 metres (host grid
units for "Sevrinka"), unrounded, through the library's real-valued batch
export; ``Converter(..., whole=True)`` keeps the library's whole-unit
contract: int32 results, whole-number input. A point that failed is NaN in a
float output (the one failure value), masked (``numpy.ma``, data
``FAILED_INT``) in an integer output and None in a grid-reference output, or
makes the call raise ``ConversionError`` with ``errors="raise"``
(``errcheck=True`` in ``transform``). Masked input points stay masked.
"""
from __future__ import annotations

import ctypes
from typing import Any, Optional, Sequence, Tuple, Union

import numpy as np

from vostrel import _batch
from vostrel._library import (OUTPUT_BUFFER_SIZE, TEXT_SIZE, ConfigurationError, ConversionError, InputError,
                              RelationError, VostrelError, adopt, configuration, from_ansi, native, optional_export,
                              to_ansi)
from vostrel._systems import (DEGREES_PER_RADIAN, RADIANS_PER_DEGREE, Area, System, context_bytes, relations,
                              resolve_system)

__all__ = ["Converter", "FAILED_INT", "grid_reference"]

#: The data under the mask of a failed point in an integer output.
FAILED_INT = np.iinfo(np.int32).min

_KIND = {"int": _batch.INT_PAIR, "degrees": _batch.REAL_PAIR, "text": _batch.TEXT_VALUE}
_INT32_MIN, _INT32_MAX = -2**31, 2**31 - 1
_HALF_PI, _PI = 1.5707963267948966, 3.141592653589793

# Why a point failed (0: it did not), for the message of errors="raise".
_MASKED, _NO_VALUE, _OUTSIDE, _REFUSED, _RESULT_OUTSIDE, _NO_PLACE, _NO_LATITUDE = 1, 2, 3, 4, 5, 6, 7

ArrayLike = Union[int, float, Sequence[Any], np.ndarray]
Output = Union[np.ndarray, np.ma.MaskedArray, Any]


class Converter:
    """Converts coordinates along the relation from ``source`` to ``target`` of ``context``.

    ``source`` and ``target`` are system words in any letter case: the
    relation words "Sevrinka", "FiLambda", "Krovak", "NatGrid", "OrdSurv",
    "WGS84", and "FiLambdaDecimal" (the same as "FiLambda" here: degrees) and
    "UTM33" ("WGS84" with the northing positive); see ``vostrel.systems()``.
    The same word on both sides (or "FiLambda" and "FiLambdaDecimal") converts
    through the context's relation of that system to itself (a datum shift)
    when it holds one, and otherwise copies its input. ``RelationError`` when
    the context holds no such relation (the message lists the ones it holds),
    and for a context that is not configured, even where no relation is needed.

    Grid values are float64, unrounded, in and out (the library's real-valued
    path; ``ConfigurationError`` when the loaded library lacks it). With
    ``whole=True`` they are the library's whole units instead: int32 results
    (masked at failed points), whole numbers in.

    A converter holds no state between calls; several threads may use one at
    once when the native library converts from many threads. It pickles as its
    words, its mode and the configuration file, so it can be sent to worker
    processes.
    """

    def __init__(self, context: str, source: str, target: str, whole: bool = False) -> None:
        self.context: str = context
        self.source: System = resolve_system(source)
        self.target: System = resolve_system(target)
        self.whole: bool = bool(whole)
        self._context = context_bytes(context)
        self.recount_typ: int = self.source.relation_code << 22 | self.target.relation_code
        held_relation = native().IsRelation(self._context, self.recount_typ) != 0
        self.identity: bool = self.source.relation_code == self.target.relation_code and not held_relation
        # A context that is not configured is refused even where no relation
        # is needed, as the tool refuses it: a misspelt context would
        # otherwise skip a configured datum shift without a word.
        if not held_relation and (not self.identity or not relations(context)):
            held = ", ".join(f"{r.source}_{r.target}" for r in relations(context)) or "none"
            raise RelationError(f"context {context!r} holds no relation {self.source.word}_{self.target.word} "
                                f"(it holds: {held})")
        self._in_kind = _KIND[self.source.kind]
        self._out_kind = _KIND[self.target.kind]
        # Grid values travel as reals unless whole units are asked for or a
        # grid reference (whole metres) is one end.
        texts = _batch.TEXT_VALUE in (self._in_kind, self._out_kind)
        self._whole_in = self.whole or texts
        self._whole_out = self.whole
        self._real = not self.whole and not texts and not self.identity
        if self._real and not _batch.has_real_export():
            raise ConfigurationError("the loaded native library lacks RecountCoordArrayReal, which converts "
                                     "unrounded grid values; install a newer one, or convert whole units with "
                                     f"Converter({context!r}, {source!r}, {target!r}, whole=True)")
        self._registry, self._library = configuration()
        self._inverse: Optional[Converter] = None

    def __repr__(self) -> str:
        whole = ", whole=True" if self.whole else ""
        return f"Converter({self.context!r}, {self.source.word!r}, {self.target.word!r}{whole})"

    def __reduce__(self) -> Tuple[Any, Tuple[Any, ...]]:
        return (_restore, (self.context, self.source.word, self.target.word, self._registry, self._library,
                           self.whole))

    def inverse(self) -> "Converter":
        """The converter of the opposite relation (target to source) of the same context and
        mode; ``RelationError`` when the context holds no such relation, and for a relation of
        a system to itself (a datum shift), which is its own name backwards: its chain runs
        one way only, and the configuration holds the other way in another context."""
        if self._inverse is None:
            if self.source.relation_code == self.target.relation_code and not self.identity:
                raise RelationError(f"{self.source.word}_{self.target.word} of context {self.context!r} converts "
                                    "one way only: the opposite relation has the same name, so the configuration "
                                    "holds it in another context (use a Converter of that context)")
            self._inverse = Converter(self.context, self.target.word, self.source.word, whole=self.whole)
        return self._inverse

    # --- Numeric input -------------------------------------------------------

    def convert(self, x: ArrayLike, y: ArrayLike, errors: str = "nan") -> Union[Tuple[Output, Output], Output]:
        """Converts the points (x, y), arrays of any one shape (or scalars, broadcast together).

        Inputs: latitude and longitude in degrees for "FiLambda"; for the
        grids any numbers, fractions included (whole numbers with
        ``whole=True``; fractions are rounded half up towards a grid
        reference, which names whole metres), the northing positive for
        "UTM33". NaN, and a masked point of a ``numpy.ma.MaskedArray``, mark a
        point to leave out; a point outside its grid's area
        (``System.area``) fails.

        Returns a pair of float64 arrays of the inputs' shape (degrees, or grid
        values unrounded; NaN at failed points), or with ``whole=True`` int32
        arrays for a grid target (``numpy.ma.MaskedArray``, the failed points
        masked); for the grid-reference target "OrdSurv" one object array of
        ``str``, None at failed points. Masked input gives masked arrays, the
        input's masked points masked. Scalars in give scalars out
        (``numpy.ma.masked`` for a failed integer).

        ``errors="nan"`` marks failed points as said; ``errors="raise"`` raises
        ``ConversionError`` naming the count and the first failed point.
        """
        _check_errors(errors)
        if self.source.kind == "text":
            raise TypeError(f"{self.source.word} takes texts: use convert_text()")
        return self._convert(x, y, errors, radians=False, floats=False)

    def transform(self, xx: ArrayLike, yy: ArrayLike, radians: bool = False, errcheck: bool = False,
                  direction: Any = "FORWARD") -> Tuple[Any, Any]:
        """Converts the points (xx, yy) as ``pyproj.Transformer.transform`` does.

        The arguments and results are in the systems' own order (latitude
        first for "FiLambda", as EPSG:4326 has it). Each result takes the form
        of its argument: a float for a scalar, a list for a list, a tuple for a
        tuple, an array (masked for a masked array) otherwise. Values are
        float64 always (whole units as floats with ``whole=True``); NaN at
        failed points. ``radians=True`` takes and gives geographic values in
        radians. ``errcheck=True`` raises ``ConversionError`` when a point
        fails. ``direction`` is "FORWARD", "INVERSE" (the opposite relation,
        ``inverse()``) or "IDENT" (the input unchanged), in any letter case,
        or pyproj's ``TransformDirection``.
        """
        way = str(getattr(direction, "name", direction)).upper()
        if way == "INVERSE":
            return self.inverse().transform(xx, yy, radians=radians, errcheck=errcheck)
        if way == "IDENT":
            return _like(xx, np.ma.array(xx, dtype=np.float64)), _like(yy, np.ma.array(yy, dtype=np.float64))
        if way != "FORWARD":
            raise InputError(f'direction must be "FORWARD", "INVERSE" or "IDENT", not {direction!r}')
        if "text" in (self.source.kind, self.target.kind):
            raise TypeError(f"{self.source.word} to {self.target.word} has a text side: "
                            "use convert() or convert_text()")
        rx, ry = self._convert(xx, yy, "raise" if errcheck else "nan", radians=bool(radians), floats=True)
        return _like(xx, rx), _like(yy, ry)

    def _convert(self, x: ArrayLike, y: ArrayLike, errors: str, radians: bool,
                 floats: bool) -> Union[Tuple[Output, Output], Output]:
        """``convert`` and ``transform``: with ``floats``, grid results as float64 in every mode."""
        masked = isinstance(x, np.ma.MaskedArray) or isinstance(y, np.ma.MaskedArray)
        ax, ay = np.broadcast_arrays(np.ma.getdata(x), np.ma.getdata(y))
        shape, scalar = ax.shape, ax.ndim == 0
        fx, fy = ax.reshape(-1), ay.reshape(-1)
        in_x, in_y, why = self._prepare(fx, fy, radians)
        if masked:
            left_out = (np.broadcast_to(np.ma.getmaskarray(x), shape) |
                        np.broadcast_to(np.ma.getmaskarray(y), shape)).reshape(-1)
            why[left_out] = _MASKED
            in_x[left_out] = 0
            in_y[left_out] = 0
        count = in_x.shape[0]
        if self.target.kind == "text":
            texts = np.full(count, None, dtype=object)
            for i in np.flatnonzero(why == 0):
                out = _batch.recount_text(self._context, self.recount_typ, self._in_kind, self._out_kind,
                                          (in_x[i].item(), in_y[i].item()))
                if out is None:
                    why[i] = _REFUSED
                else:
                    texts[i] = from_ansi(out)  # type: ignore[arg-type]
            self._raise_failed(errors, why, shape, ax, ay)
            result = texts.reshape(shape)
            return result[()] if scalar else result
        if self.identity and self._in_kind == _batch.REAL_PAIR:
            # The angles themselves, not their round trip through radians.
            out_x = np.where(why == 0, fx, 0).astype(np.float64)
            out_y = np.where(why == 0, fy, 0).astype(np.float64)
        elif self.identity:
            out_x, out_y = in_x.copy(), in_y.copy()
        else:
            dtype = np.float64 if self._real or self._out_kind == _batch.REAL_PAIR else np.int32
            out_x, out_y = np.zeros(count, dtype), np.zeros(count, dtype)
            status = np.zeros(count, np.int32)
            _batch.recount_pairs(self._context, self.recount_typ, in_x, in_y, out_x, out_y, status, real=self._real)
            why[(why == 0) & (status == 0)] = _REFUSED
        rx, ry = self._finish(out_x, out_y, why, radians, floats or not self._whole_out, masked)
        self._raise_failed(errors, why, shape, ax, ay)
        rx, ry = rx.reshape(shape), ry.reshape(shape)
        return (rx[()], ry[()]) if scalar else (rx, ry)

    def _prepare(self, fx: np.ndarray, fy: np.ndarray, radians: bool) -> Tuple[np.ndarray, np.ndarray, np.ndarray]:
        """The library's contiguous inputs for flat x and y, and why each point cannot be
        converted (0: it can)."""
        for a in (fx, fy):
            if a.dtype.kind not in "iuf":
                raise TypeError(f"{self.source.word} takes numbers, not an array of {a.dtype}")
        why = np.zeros(fx.shape, np.int8)
        if self._in_kind == _batch.REAL_PAIR:
            in_x = np.array(fx, dtype=np.float64) if radians else np.multiply(fx, RADIANS_PER_DEGREE, dtype=np.float64)
            in_y = np.array(fy, dtype=np.float64) if radians else np.multiply(fy, RADIANS_PER_DEGREE, dtype=np.float64)
            no_value = ~(np.isfinite(in_x) & np.isfinite(in_y))
            why[no_value] = _NO_VALUE
            # A longitude may go round (375 degrees is 15), a latitude may not.
            why[~no_value & (np.abs(in_x) > _HALF_PI)] = _NO_LATITUDE
            no_value = why != 0
            in_x[no_value] = 0.0
            in_y[no_value] = 0.0
            return in_x, in_y, why
        if self._whole_in:
            wx, vx = _whole_numbers(fx, self.source.word, self.whole)
            wy, vy = _whole_numbers(fy, self.source.word, self.whole)
            wx, wy = self.source.library(wx, wy)  # the library's order and signs, in int64
            why[~(vx & vy & _in_int32(wx, wy))] = _NO_VALUE
            dtype = np.int32
        else:
            wx, wy = self.source.library(np.array(fx, dtype=np.float64), np.array(fy, dtype=np.float64))
            why[~(np.isfinite(wx) & np.isfinite(wy))] = _NO_VALUE
            dtype = np.float64
        if not self.identity and self.source.area is not None:
            why[(why == 0) & ~_inside(self.source.area, wx, wy)] = _OUTSIDE
        usable = why == 0
        in_x = np.where(usable, wx, 0).astype(dtype)
        in_y = np.where(usable, wy, 0).astype(dtype)
        return in_x, in_y, why

    def _finish(self, out_x: np.ndarray, out_y: np.ndarray, why: np.ndarray, radians: bool, floats: bool,
                masked: bool) -> Tuple[Output, Output]:
        """The caller's arrays from the library's flat outputs (``floats``: grid values as
        float64 with NaN at failed points, else int32 masked there), failing the results that
        are no place (an angle beyond 90 or 180 degrees, a grid value outside its area).
        Angles are the library's radians, or for an identity the caller's own values."""
        if self._out_kind == _batch.REAL_PAIR:
            in_degrees = self.identity and not radians
            lat_limit, lon_limit = (90.0, 180.0) if in_degrees else (_HALF_PI, _PI)
            why[(why == 0) & ~((np.abs(out_x) <= lat_limit) & (np.abs(out_y) <= lon_limit))] = _NO_PLACE
            if self.identity or radians:
                rx, ry = out_x.astype(np.float64), out_y.astype(np.float64)
            else:
                rx, ry = np.multiply(out_x, DEGREES_PER_RADIAN), np.multiply(out_y, DEGREES_PER_RADIAN)
        else:
            if not self.identity and self.target.area is not None:
                why[(why == 0) & ~_inside(self.target.area, out_x, out_y)] = _RESULT_OUTSIDE
            if out_x.dtype == np.int32 and self.target.axes != (1, 2):
                # The pair in the target's order and signs, in int64: -(-2^31) fails rather than wraps.
                out_x, out_y = self.target.written(out_x.astype(np.int64), out_y.astype(np.int64))
                why[(why == 0) & ~_in_int32(out_x, out_y)] = _NO_VALUE
                out_x, out_y = np.where(why == 0, out_x, 0), np.where(why == 0, out_y, 0)
            else:
                out_x, out_y = self.target.written(out_x, out_y)
            if not floats:
                failed = why != 0
                ix, iy = out_x.astype(np.int32, copy=False), out_y.astype(np.int32, copy=False)
                ix[failed] = FAILED_INT
                iy[failed] = FAILED_INT
                return np.ma.MaskedArray(ix, mask=failed), np.ma.MaskedArray(iy, mask=failed.copy())
            rx, ry = out_x.astype(np.float64), out_y.astype(np.float64)
        failed = why != 0
        rx[failed] = np.nan
        ry[failed] = np.nan
        if masked:
            return np.ma.MaskedArray(rx, mask=failed), np.ma.MaskedArray(ry, mask=failed.copy())
        return rx, ry

    def _raise_failed(self, errors: str, why: np.ndarray, shape: Tuple[int, ...], *inputs: np.ndarray) -> None:
        if errors != "raise" or not why.any():
            return
        failed = np.flatnonzero(why)
        first = int(failed[0])
        where = np.unravel_index(first, shape) if shape else ()
        values = ", ".join(repr(_item(np.asarray(a).reshape(-1)[first])) for a in inputs)
        reason = {
            _MASKED: "masked",
            _NO_VALUE: "no value the library takes",
            _OUTSIDE: f"outside {self.source.area.text if self.source.area else ''}",
            _REFUSED: "the relation's chain fails there",
            _RESULT_OUTSIDE: f"its result lies outside {self.target.area.text if self.target.area else ''}",
            _NO_PLACE: "its result is no latitude and longitude",
            _NO_LATITUDE: "a latitude beyond 90 degrees",
        }[int(why[first])]
        if int(why[first]) in (_OUTSIDE, _RESULT_OUTSIDE, _NO_LATITUDE) and len(inputs) == 2 and \
                self._converts_swapped(*(np.asarray(a).reshape(-1)[first] for a in inputs)):
            reason += "; the two values swapped convert: given in the wrong order?"
        raise ConversionError(f"{self.source.word} to {self.target.word} in {self.context!r}: "
                              f"{failed.size} of {why.size} points failed, the first at index "
                              f"{tuple(int(i) for i in where)} ({values}: {reason})")

    def _converts_swapped(self, x: Any, y: Any) -> bool:
        """Whether the pair (y, x) converts, checked as any other: swapped axes (a Krovak
        pair given as Y X, a longitude before the latitude) are the commonest mistake."""
        try:
            out = self._convert(np.array([y]), np.array([x]), "nan", radians=False, floats=True)
        except VostrelError:
            return False
        return not bool(np.ma.getmaskarray(out[0]).any() or np.isnan(np.ma.filled(out[0], np.nan)).any())

    # --- Text input ------------------------------------------------------------

    def convert_text(self, texts: Union[str, Sequence[str], np.ndarray],
                     errors: str = "nan") -> Union[Tuple[Output, Output], Output]:
        """Converts grid-reference texts ("TQ 15783 25731") of a text source system.

        A reference of any precision is read as the command-line tool reads
        it (``grid_reference``): "TQ 388 773" is the 100 m square whose
        south-west corner is 538800 177300, not metres 388 and 773 of the
        square; a text that is no such reference (two digit groups of unequal
        length, say) fails. ``texts`` is one ``str`` or a sequence or array of
        them; the result is shaped as ``texts`` and typed as ``convert``'s for
        the target (the grid values, whole metres, as float64 unless
        ``whole=True``). A text longer than 63 characters, or with a character
        Windows-1250 lacks, fails like a point the library rejects.
        """
        _check_errors(errors)
        if self.source.kind != "text":
            raise TypeError(f"{self.source.word} takes numbers: use convert()")
        array = np.asarray(texts, dtype=object)
        shape, scalar = array.shape, array.ndim == 0
        flat = array.reshape(-1)
        count = flat.shape[0]
        why = np.full(count, _REFUSED, np.int8)
        if self._out_kind == _batch.TEXT_VALUE:
            outputs = np.full(count, None, dtype=object)
        else:
            dtype = np.int32 if self._out_kind == _batch.INT_PAIR else np.float64
            out_x, out_y = np.zeros(count, dtype), np.zeros(count, dtype)
        for i in range(count):
            text = flat[i]
            if not isinstance(text, str):
                raise TypeError(f"{self.source.word} takes str values, not {type(text).__name__}")
            full = grid_reference(text)
            if full is None:
                continue
            try:
                data = to_ansi(full, "a grid reference")
            except InputError:
                continue
            if len(data) >= TEXT_SIZE:
                continue
            out = data if self.identity else _batch.recount_text(self._context, self.recount_typ, self._in_kind,
                                                                 self._out_kind, data)
            if out is None:
                continue
            why[i] = 0
            if self._out_kind == _batch.TEXT_VALUE:
                outputs[i] = from_ansi(out)  # type: ignore[arg-type]
            else:
                out_x[i], out_y[i] = out  # type: ignore[misc]
        if self._out_kind == _batch.TEXT_VALUE:
            self._raise_failed(errors, why, shape, flat)
            result = outputs.reshape(shape)
            return result[()] if scalar else result
        rx, ry = self._finish(out_x, out_y, why, False, not self._whole_out, False)
        self._raise_failed(errors, why, shape, flat)
        rx, ry = rx.reshape(shape), ry.reshape(shape)
        return (rx[()], ry[()]) if scalar else (rx, ry)


def grid_reference(text: str) -> Optional[str]:
    """The library's form ("TQ 38800 77300") of a grid reference of any precision, or None.

    Two letters, then 2, 4, 6, 8 or 10 digits in one group, or two groups of
    one length (1 to 5 digits each), blanks optional between the letters and
    the digits: the metres of the south-west corner of the square it names.
    Groups of two lengths ("TQ 3887 773") are no reference: they cannot be
    read one way only. The library reads it (its export ``ExpandGridRef``,
    loading the library on first use), as the command-line tool does; a
    library without that export raises ``ConfigurationError``.
    """
    if not isinstance(text, str):
        raise TypeError(f"a grid reference must be a str, not {type(text).__name__}")
    expand = optional_export("ExpandGridRef")
    if expand is None:
        raise ConfigurationError(
            f"the native library {configuration()[1]!r} lacks the export ExpandGridRef (ordinal 17), "
            "which reads grid references: install a libvostrel as new as this package"
        )
    try:
        data = text.encode("cp1250")
    except UnicodeEncodeError:
        return None  # a character beyond the library's code page: no letter, digit or blank
    if b"\0" in data:
        return None
    out = ctypes.create_string_buffer(OUTPUT_BUFFER_SIZE)
    reason = ctypes.c_int32(0)
    if expand(data, out, ctypes.byref(reason)) != 1:
        return None
    return from_ansi(out.value)


def _inside(area: Area, x: np.ndarray, y: np.ndarray) -> np.ndarray:
    """Which points of the library's pair lie in ``area``: whole units within its bounds,
    real values whose nearest whole unit (halves up) is."""
    return (x >= area.x0 - 0.5) & (x < area.x1 + 0.5) & (y >= area.y0 - 0.5) & (y < area.y1 + 0.5)


def _in_int32(x: np.ndarray, y: np.ndarray) -> np.ndarray:
    return (x >= _INT32_MIN) & (x <= _INT32_MAX) & (y >= _INT32_MIN) & (y <= _INT32_MAX)


def _like(template: Any, values: Output) -> Any:
    """``values`` in the form of the argument ``template`` (``transform``'s results)."""
    if isinstance(template, (list, tuple)):
        data = np.ma.filled(values, np.nan).tolist()
        return data if isinstance(template, list) else tuple(data)
    if np.ndim(values) == 0:
        return float(np.ma.filled(values, np.nan))
    if isinstance(template, np.ma.MaskedArray):
        return values
    return np.ma.filled(values, np.nan)


def _item(value: Any) -> Any:
    return value.item() if isinstance(value, np.generic) else value


def _check_errors(errors: str) -> None:
    if errors not in ("nan", "raise"):
        raise InputError(f'errors must be "nan" or "raise", not {errors!r}')


def _whole_numbers(a: np.ndarray, word: str, strict: bool) -> Tuple[np.ndarray, np.ndarray]:
    """int64 values of an array of whole numbers and which are usable (floats: finite).
    A float with a fraction is ``InputError`` when ``strict``, else rounded half up."""
    if a.dtype.kind in "iu":
        if a.dtype == np.uint64:
            big = a > _INT32_MAX
            return np.where(big, 0, a).astype(np.int64), ~big
        return a.astype(np.int64), np.ones(a.shape, bool)
    finite = np.isfinite(a)
    value = np.where(finite, a, 0.0).astype(np.float64)
    whole = np.floor(value)
    if strict:
        if not np.array_equal(value, whole):
            bad = a[finite & (value != whole)][0]
            raise InputError(f"{word} takes whole numbers with whole=True, not {bad!r}")
    else:
        # Half up, exactly: value - floor(value) is exact below 2^52.
        whole += value - whole >= 0.5
    in_range = finite & (np.abs(whole) < 2.0**62)
    return np.where(in_range, whole, 0.0).astype(np.int64), in_range


def _restore(context: str, source: str, target: str, registry: Optional[str], library: Optional[str],
             whole: bool = False) -> Converter:
    """A converter unpickled in another process, on the same configuration file."""
    adopt(registry, library)
    return Converter(context, source, target, whole=whole)
