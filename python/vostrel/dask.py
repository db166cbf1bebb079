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

from vostrel._batch import INT_PAIR, REAL_PAIR, TEXT_VALUE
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
    results: two arrays (masked int32 chunks for whole-number targets), or one
    object array for a grid-reference target. ``errors="raise"`` raises
    ``ConversionError`` when the failing chunk is computed.
    """
    import dask.array as da

    if converter.source.kind == "text":
        raise TypeError(f"{converter.source.word} takes texts: map convert_text over the chunks instead")
    ax, ay = da.broadcast_arrays(da.asarray(x), da.asarray(y))
    ay = ay.rechunk(ax.chunks)
    out_kind = {"int": INT_PAIR, "degrees": REAL_PAIR, "text": TEXT_VALUE}[converter.target.kind]
    if out_kind == TEXT_VALUE:
        return da.map_blocks(_convert_text_block, ax, ay, converter=converter, errors=errors, dtype=object,
                             meta=np.empty((0,) * ax.ndim, dtype=object))
    dtype = np.int32 if out_kind == INT_PAIR else np.float64
    meta = np.ma.masked_array(np.empty((0,) * (ax.ndim + 1), dtype)) if out_kind == INT_PAIR else \
        np.empty((0,) * (ax.ndim + 1), dtype)
    stacked = da.map_blocks(_convert_block, ax, ay, converter=converter, errors=errors, new_axis=0,
                            chunks=((2,),) + ax.chunks, dtype=dtype, meta=meta)
    return stacked[0], stacked[1]
