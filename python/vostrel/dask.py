"""Conversion of chunked Dask arrays: each chunk goes through ``Converter.convert``
in whichever worker (thread or process) Dask gives it to.

    >>> import dask.array as da, vostrel, vostrel.dask
    >>> lat = da.random.uniform(48.6, 51.0, 10**8, chunks=10**6)
    >>> lon = da.random.uniform(12.1, 18.8, 10**8, chunks=10**6)
    >>> x, y = vostrel.dask.convert(lat, lon, vostrel.Converter("CZ", "FiLambda", "Krovak"))

A converter pickles as its words and its configuration file, so worker
processes of a ``distributed`` cluster load the same configuration.
"""
from __future__ import annotations

from typing import Any, Tuple, Union

import numpy as np

from vostrel.converter import Converter

__all__ = ["convert"]


def _convert_block(bx: np.ndarray, by: np.ndarray, converter: Converter, errors: str) -> np.ndarray:
    """One chunk's outputs stacked along a new first axis of length 2."""
    ox, oy = converter.convert(bx, by, errors=errors)
    if isinstance(ox, np.ma.MaskedArray):
        return np.ma.stack([ox, oy])
    return np.stack([ox, oy])


def _convert_text_block(bx: np.ndarray, by: np.ndarray, converter: Converter, errors: str) -> np.ndarray:
    return converter.convert(bx, by, errors=errors)  # type: ignore[return-value]


def convert(x: Any, y: Any, converter: Converter, errors: str = "nan") -> Union[Tuple[Any, Any], Any]:
    """Converts Dask arrays (or anything ``dask.array.asarray`` takes) chunk by chunk.

    ``x`` and ``y`` are broadcast together and ``y`` takes the chunks of ``x``.
    Returns lazy Dask arrays shaped and typed as ``Converter.convert``'s
    results in the converter's mode: two float64 arrays (NaN at failed
    points; masked chunks where the input's are masked), two arrays of masked
    int32 chunks for a grid target of a ``whole=True`` converter, or one
    object array for a grid-reference target. ``errors="raise"`` raises
    ``ConversionError`` when the failing chunk is computed.
    """
    import dask.array as da

    if converter.source.kind == "text":
        raise TypeError(f"{converter.source.word} takes texts: map convert_text over the chunks instead")
    ax, ay = da.broadcast_arrays(da.asarray(x), da.asarray(y))
    ay = ay.rechunk(ax.chunks)
    if converter.target.kind == "text":
        return da.map_blocks(_convert_text_block, ax, ay, converter=converter, errors=errors, dtype=object,
                             meta=np.empty((0,) * ax.ndim, dtype=object))
    whole = converter.whole and converter.target.kind == "int"
    dtype = np.int32 if whole else np.float64
    masked = whole or any(isinstance(a._meta, np.ma.MaskedArray) for a in (ax, ay))
    meta = np.empty((0,) * (ax.ndim + 1), dtype)
    stacked = da.map_blocks(_convert_block, ax, ay, converter=converter, errors=errors, new_axis=0,
                            chunks=((2,),) + ax.chunks, dtype=dtype, meta=np.ma.masked_array(meta) if masked else meta)
    return stacked[0], stacked[1]
