"""The one place that decides how arrays of points reach the native library.

Whole-unit pairs: when the library exports ``RecountCoordArray`` (a whole
array per call), each array goes to it in slices of ``SLICE`` points;
otherwise every point goes through ``RecountCoord``. Real pairs (grid values
unrounded) go to ``RecountCoordArrayReal`` in the same slices; a library
without it has no real path (``has_real_export``). Either way ctypes releases
the GIL for the duration of each native call, and the library's own working
values decide whether threads may convert at once.

The two batch exports are called as::

    int32_t RecountCoordArray(const char* contextName, uint32_t recountTyp, int32_t count,
                              const void* inX, const void* inY, void* outX, void* outY,
                              int32_t* status);
    int32_t RecountCoordArrayReal(const char* contextName, uint32_t recountTyp, int32_t count,
                                  const double* inX, const double* inY, double* outX, double* outY,
                                  int32_t* status);

the first with arrays of the relation's input kind (int32 or double) and
output kind, the second with doubles only (radians for geographic values,
grid values as they are, the WGS84 northing negated); ``status[i]`` is 1 for
a converted point and 0 for a failed one (its outputs unwritten); each
returns the number converted. Text kinds go through ``RecountCoord`` point by
point (``recount_text``).
"""
from __future__ import annotations

import ctypes
from typing import Optional, Tuple, Union

import numpy as np

from vostrel._library import TEXT_SIZE, ConfigurationError, RecountRequest, native, optional_export

__all__ = ["recount_pairs", "recount_text", "has_batch_export", "has_real_export"]

#: Points per call of the batch export: bounded so that the count fits 32 bits
#: and one call does not run for long.
SLICE = 1 << 20

INT_PAIR = 1
REAL_PAIR = 2
TEXT_VALUE = 3


def _batch_export() -> Optional[ctypes._CFuncPtr]:  # type: ignore[name-defined]
    return optional_export("RecountCoordArray")


def _real_export() -> Optional[ctypes._CFuncPtr]:  # type: ignore[name-defined]
    return optional_export("RecountCoordArrayReal")


def has_batch_export() -> bool:
    """Whether the loaded library converts whole arrays in one call."""
    return _batch_export() is not None


def has_real_export() -> bool:
    """Whether the loaded library converts real-valued pairs (grid values unrounded)."""
    return _real_export() is not None


def recount_pairs(context: bytes, recount_typ: int, in_x: np.ndarray, in_y: np.ndarray,
                  out_x: np.ndarray, out_y: np.ndarray, status: np.ndarray, real: bool = False) -> int:
    """Converts every point of the one-dimensional, contiguous arrays ``in_x`` and
    ``in_y`` into ``out_x`` and ``out_y``, setting ``status`` (int32) to 1 for each
    point converted and 0 for each that failed, whose outputs stay as they were.
    The arrays are of the relation's input and output kinds (int32 or float64),
    or with ``real`` all float64 for the real path. Returns the number converted."""
    count = in_x.shape[0]
    if count == 0:
        return 0
    batch = _real_export() if real else _batch_export()
    if batch is None and real:
        raise ConfigurationError("the loaded native library lacks RecountCoordArrayReal, which converts "
                                 "unrounded grid values; install a newer one, or convert whole units "
                                 "with Converter(..., whole=True)")
    if batch is not None:
        done = 0
        for start in range(0, count, SLICE):
            n = min(SLICE, count - start)
            done += batch(context, recount_typ, n, in_x[start:].ctypes.data, in_y[start:].ctypes.data,
                          out_x[start:].ctypes.data, out_y[start:].ctypes.data, status[start:].ctypes.data)
        return done
    # One request record per point, built by NumPy in slices; the loop only calls.
    recount = _recount_by_address()
    done = 0
    for start in range(0, count, FALLBACK_SLICE):
        n = min(FALLBACK_SLICE, count - start)
        requests = np.zeros(n, _REQUEST)
        requests["contextName"] = context
        requests["recountTyp"] = recount_typ
        steps = np.arange(start, start + n, dtype=np.uint64)
        for field, array in (("inX", in_x), ("inY", in_y), ("outX", out_x), ("outY", out_y)):
            requests[field] = np.uint64(array.ctypes.data) + steps * np.uint64(array.itemsize)
        base, size = requests.ctypes.data, _REQUEST.itemsize
        results = [recount(base + i * size) for i in range(n)]
        status[start:start + n] = results
        done += sum(results)
    return done


#: Points per slice of request records in the per-point path (45 bytes each).
FALLBACK_SLICE = 1 << 16

# The packed request record as a NumPy record, for building many at once.
_REQUEST = np.dtype([("contextName", "S9"), ("recountTyp", "<u4"), ("inX", "<u8"), ("inY", "<u8"),
                     ("outX", "<u8"), ("outY", "<u8")])
assert _REQUEST.itemsize == ctypes.sizeof(RecountRequest)


def _recount_by_address() -> ctypes._CFuncPtr:  # type: ignore[name-defined]
    """``RecountCoord`` taking the record's address as a plain integer."""
    lib = native()
    function = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_void_p)(("RecountCoord", lib))
    return function


def recount_text(context: bytes, recount_typ: int, in_kind: int, out_kind: int,
                 value: Union[bytes, Tuple[Union[int, float], Union[int, float]]]
                 ) -> Optional[Union[bytes, Tuple[Union[int, float], Union[int, float]]]]:
    """Converts one point of a relation with a text side: ``value`` is the input
    text (at most 63 bytes) or pair; returns the output text or pair, or None
    when the conversion failed."""
    request = RecountRequest()
    request.contextName = context
    request.recountTyp = recount_typ
    if in_kind == TEXT_VALUE:
        assert isinstance(value, bytes)
        text_in = ctypes.create_string_buffer(value, TEXT_SIZE)
        request.inX = ctypes.addressof(text_in)
    else:
        assert isinstance(value, tuple)
        pair_in = (ctypes.c_int32 * 2 if in_kind == INT_PAIR else ctypes.c_double * 2)(*value)
        request.inX = ctypes.addressof(pair_in)
        request.inY = ctypes.addressof(pair_in) + ctypes.sizeof(pair_in) // 2
    if out_kind == TEXT_VALUE:
        text_out = ctypes.create_string_buffer(TEXT_SIZE)
        request.outX = ctypes.addressof(text_out)
    else:
        pair_out = (ctypes.c_int32 * 2 if out_kind == INT_PAIR else ctypes.c_double * 2)()
        request.outX = ctypes.addressof(pair_out)
        request.outY = ctypes.addressof(pair_out) + ctypes.sizeof(pair_out) // 2
    if not native().RecountCoord(ctypes.byref(request)):
        return None
    if out_kind == TEXT_VALUE:
        return text_out.value
    return (pair_out[0], pair_out[1])

