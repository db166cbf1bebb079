"""``Converter``: one relation of one context, applied to scalars, sequences and
NumPy arrays of any shape.

Latitude and longitude are degrees on this side and radians inside the
library (the factors of the library's own text exports). Whole-number
systems come back as int32 arrays; a point that failed is NaN in a float
output and masked (``numpy.ma``, data ``FAILED_INT``) in an integer output,
or makes the call raise ``ConversionError`` with ``errors="raise"``.
"""
from __future__ import annotations

import re
from typing import Any, Optional, Sequence, Tuple, Union

import numpy as np

from vostrel import _batch
from vostrel._library import TEXT_SIZE, ConversionError, adopt, configuration, from_ansi, native, to_ansi
from vostrel._systems import (DEGREES_PER_RADIAN, RADIANS_PER_DEGREE, System, context_bytes, relations,
                              resolve_system)

__all__ = ["Converter", "FAILED_INT", "grid_reference"]

#: The data under the mask of a failed point in an integer output.
FAILED_INT = np.iinfo(np.int32).min

_KIND = {"int": _batch.INT_PAIR, "degrees": _batch.REAL_PAIR, "text": _batch.TEXT_VALUE}
_INT32_MIN, _INT32_MAX = -2**31, 2**31 - 1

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
    when it holds one, and otherwise copies its input. ``ValueError`` when the
    context holds no such relation (the message lists the ones it holds).

    A converter holds no state between calls; several threads may use one at
    once when the native library converts from many threads. It pickles as its
    words and the configuration file, so it can be sent to worker processes.
    """

    def __init__(self, context: str, source: str, target: str) -> None:
        self.context: str = context
        self.source: System = resolve_system(source)
        self.target: System = resolve_system(target)
        self._context = context_bytes(context)
        self.recount_typ: int = self.source.relation_code << 22 | self.target.relation_code
        held_relation = native().IsRelation(self._context, self.recount_typ) != 0
        self.identity: bool = self.source.relation_code == self.target.relation_code and not held_relation
        if not self.identity and not held_relation:
            held = ", ".join(f"{r.source}_{r.target}" for r in relations(context)) or "none"
            raise ValueError(f"context {context!r} holds no relation {self.source.word}_{self.target.word} "
                             f"(it holds: {held})")
        self._in_kind = _KIND[self.source.kind]
        self._out_kind = _KIND[self.target.kind]
        self._registry, self._library = configuration()

    def __repr__(self) -> str:
        return f"Converter({self.context!r}, {self.source.word!r}, {self.target.word!r})"

    def __reduce__(self) -> Tuple[Any, Tuple[Any, ...]]:
        return (_restore, (self.context, self.source.word, self.target.word, self._registry, self._library))

    # --- Numeric input -------------------------------------------------------

    def convert(self, x: ArrayLike, y: ArrayLike, errors: str = "nan") -> Union[Tuple[Output, Output], Output]:
        """Converts the points (x, y), arrays of any one shape (or scalars, broadcast together).

        Inputs: latitude and longitude in degrees for "FiLambda"; whole numbers
        (any integer dtype, or floats holding whole numbers; NaN marks a point
        to leave out) for the other systems, the northing positive for "UTM33".

        Returns a pair of arrays of the inputs' shape: float64 degrees for a
        geographic target, int32 for a whole-number target (a
        ``numpy.ma.MaskedArray`` with the failed points masked); for the
        grid-reference target "OrdSurv" one object array of ``str``, None at
        failed points. Scalars in give scalars out (``numpy.ma.masked`` for a
        failed integer).

        ``errors="nan"`` marks failed points as said; ``errors="raise"`` raises
        ``ConversionError`` naming the first failed point and the count.
        """
        _check_errors(errors)
        if self.source.kind == "text":
            raise TypeError(f"{self.source.word} takes texts: use convert_text()")
        ax, ay = np.broadcast_arrays(np.asarray(x), np.asarray(y))
        shape, scalar = ax.shape, ax.ndim == 0
        in_x, in_y, valid = self._prepare(ax.reshape(-1), ay.reshape(-1))
        count = in_x.shape[0]
        if self.target.kind == "text":
            texts = np.full(count, None, dtype=object)
            for i in np.flatnonzero(valid):
                out = _batch.recount_text(self._context, self.recount_typ, self._in_kind, self._out_kind,
                                          (in_x[i].item(), in_y[i].item()))
                if out is None:
                    valid[i] = False
                else:
                    texts[i] = from_ansi(out)  # type: ignore[arg-type]
            self._raise_failed(errors, valid, shape, ax, ay)
            result = texts.reshape(shape)
            return result[()] if scalar else result
        if self.identity and self._out_kind == _batch.REAL_PAIR:
            # The degrees themselves, not their round trip through radians.
            rx = np.where(valid, ax.reshape(-1), np.nan).astype(np.float64)
            ry = np.where(valid, ay.reshape(-1), np.nan).astype(np.float64)
            self._raise_failed(errors, valid, shape, ax, ay)
            rx, ry = rx.reshape(shape), ry.reshape(shape)
            return (rx[()], ry[()]) if scalar else (rx, ry)
        if self.identity:
            out_x, out_y = in_x.copy(), in_y.copy()
        else:
            dtype = np.int32 if self._out_kind == _batch.INT_PAIR else np.float64
            out_x, out_y = np.zeros(count, dtype), np.zeros(count, dtype)
            status = np.zeros(count, np.int32)
            _batch.recount_pairs(self._context, self.recount_typ, in_x, in_y, out_x, out_y, status)
            valid &= status.astype(bool)
        self._raise_failed(errors, valid, shape, ax, ay)
        rx, ry = self._finish(out_x, out_y, valid)
        rx, ry = rx.reshape(shape), ry.reshape(shape)
        return (rx[()], ry[()]) if scalar else (rx, ry)

    def _prepare(self, fx: np.ndarray, fy: np.ndarray) -> Tuple[np.ndarray, np.ndarray, np.ndarray]:
        """The library's contiguous inputs for flat x and y, and which points can be converted."""
        for a in (fx, fy):
            if a.dtype.kind not in "iuf":
                raise TypeError(f"{self.source.word} takes numbers, not an array of {a.dtype}")
        if self._in_kind == _batch.REAL_PAIR:
            in_x = np.multiply(fx, RADIANS_PER_DEGREE, dtype=np.float64)
            in_y = np.multiply(fy, RADIANS_PER_DEGREE, dtype=np.float64)
            valid = np.isfinite(in_x) & np.isfinite(in_y)
            in_x[~valid] = 0.0
            in_y[~valid] = 0.0
            return in_x, in_y, valid
        wx, vx = _whole_numbers(fx, self.source.word)
        wy, vy = _whole_numbers(fy, self.source.word)
        wx, wy = self.source.library(wx, wy)  # the library's order and signs
        valid = vx & vy & (wx >= _INT32_MIN) & (wx <= _INT32_MAX) & (wy >= _INT32_MIN) & (wy <= _INT32_MAX)
        in_x = np.where(valid, wx, 0).astype(np.int32)
        in_y = np.where(valid, wy, 0).astype(np.int32)
        return in_x, in_y, valid

    def _finish(self, out_x: np.ndarray, out_y: np.ndarray, valid: np.ndarray) -> Tuple[Output, Output]:
        """The caller's arrays from the library's flat outputs."""
        if self._out_kind == _batch.REAL_PAIR:
            rx = np.multiply(out_x, DEGREES_PER_RADIAN)
            ry = np.multiply(out_y, DEGREES_PER_RADIAN)
            rx[~valid] = np.nan
            ry[~valid] = np.nan
            return rx, ry
        # The pair in the target's order and signs, in int64 so that no negation wraps.
        out_x, out_y = self.target.written(out_x.astype(np.int64), out_y.astype(np.int64))
        valid = valid & (out_x >= _INT32_MIN) & (out_x <= _INT32_MAX) & (out_y >= _INT32_MIN) & (out_y <= _INT32_MAX)
        out_x, out_y = np.where(valid, out_x, 0).astype(np.int32), np.where(valid, out_y, 0).astype(np.int32)
        out_x[~valid] = FAILED_INT
        out_y[~valid] = FAILED_INT
        return np.ma.MaskedArray(out_x, mask=~valid), np.ma.MaskedArray(out_y, mask=~valid.copy())

    def _raise_failed(self, errors: str, valid: np.ndarray, shape: Tuple[int, ...], *inputs: np.ndarray) -> None:
        if errors != "raise" or valid.all():
            return
        failed = np.flatnonzero(~valid)
        first = int(failed[0])
        where = np.unravel_index(first, shape) if shape else ()
        values = ", ".join(repr(_item(np.asarray(a).reshape(-1)[first])) for a in inputs)
        raise ConversionError(f"{self.source.word} to {self.target.word} in {self.context!r}: "
                              f"{failed.size} of {valid.size} points failed, the first at index "
                              f"{tuple(int(i) for i in where)} ({values})")

    # --- Text input ------------------------------------------------------------

    def convert_text(self, texts: Union[str, Sequence[str], np.ndarray],
                     errors: str = "nan") -> Union[Tuple[Output, Output], Output]:
        """Converts grid-reference texts ("TQ 15783 25731") of a text source system.

        A reference of any precision is read as the command-line tool reads
        it (``grid_reference``): "TQ 388 773" is the 100 m square whose
        south-west corner is 538800 177300, not metres 388 and 773 of the
        square; a text that is no such reference fails.
        ``texts`` is one ``str`` or a sequence or array of them; the result is
        shaped as ``texts`` and typed as ``convert``'s for the target. A text
        longer than 63 characters, or with a character Windows-1250 lacks,
        fails like a point the library rejects.
        """
        _check_errors(errors)
        if self.source.kind != "text":
            raise TypeError(f"{self.source.word} takes numbers: use convert()")
        array = np.asarray(texts, dtype=object)
        shape, scalar = array.shape, array.ndim == 0
        flat = array.reshape(-1)
        count = flat.shape[0]
        valid = np.zeros(count, bool)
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
            except ValueError:
                continue
            if len(data) >= TEXT_SIZE:
                continue
            out = data if self.identity else _batch.recount_text(self._context, self.recount_typ, self._in_kind,
                                                                 self._out_kind, data)
            if out is None:
                continue
            valid[i] = True
            if self._out_kind == _batch.TEXT_VALUE:
                outputs[i] = from_ansi(out)  # type: ignore[arg-type]
            else:
                out_x[i], out_y[i] = out  # type: ignore[misc]
        self._raise_failed(errors, valid, shape, flat)
        if self._out_kind == _batch.TEXT_VALUE:
            result = outputs.reshape(shape)
            return result[()] if scalar else result
        rx, ry = self._finish(out_x, out_y, valid)
        rx, ry = rx.reshape(shape), ry.reshape(shape)
        return (rx[()], ry[()]) if scalar else (rx, ry)


_GRID_REFERENCE = re.compile(r"[ \t]*([A-Za-z]{2})[ \t]*([0-9]+)(?:[ \t]+([0-9]+))?[ \t]*")


def grid_reference(text: str) -> Optional[str]:
    """The library's form ("TQ 38800 77300") of a grid reference of any precision, or None.

    Two letters, then 2, 4, 6, 8 or 10 digits in one group, or two groups of
    one length (1 to 5 digits each), blanks optional between the letters and
    the digits: the metres of the south-west corner of the square it names.
    """
    match = _GRID_REFERENCE.fullmatch(text)
    if match is None:
        return None
    letters, first, second = match.groups()
    if second is None:
        if len(first) % 2 != 0 or len(first) > 10:
            return None
        half = len(first) // 2
        first, second = first[:half], first[half:]
    elif len(first) != len(second) or len(first) > 5:
        return None
    return f"{letters.upper()} {first.ljust(5, '0')} {second.ljust(5, '0')}"


def _item(value: Any) -> Any:
    return value.item() if isinstance(value, np.generic) else value


def _check_errors(errors: str) -> None:
    if errors not in ("nan", "raise"):
        raise ValueError(f'errors must be "nan" or "raise", not {errors!r}')


def _whole_numbers(a: np.ndarray, word: str) -> Tuple[np.ndarray, np.ndarray]:
    """int64 values of an array of whole numbers and which are usable (floats: finite);
    ``ValueError`` for a float with a fraction."""
    if a.dtype.kind in "iu":
        if a.dtype == np.uint64:
            big = a > _INT32_MAX
            return np.where(big, 0, a).astype(np.int64), ~big
        return a.astype(np.int64), np.ones(a.shape, bool)
    finite = np.isfinite(a)
    whole = np.where(finite, a, 0.0)
    if not np.array_equal(whole, np.floor(whole)):
        bad = a[finite & (whole != np.floor(whole))][0]
        raise ValueError(f"{word} takes whole numbers, not {bad!r}")
    in_range = finite & (np.abs(whole) < 2.0**62)
    return np.where(in_range, whole, 0.0).astype(np.int64), in_range


def _restore(context: str, source: str, target: str, registry: Optional[str], library: Optional[str]) -> Converter:
    """A converter unpickled in another process, on the same configuration file."""
    adopt(registry, library)
    return Converter(context, source, target)
