"""vostrel: coordinate conversion along the relation chains of the vostrel library,
on scalars and NumPy arrays.

    >>> import vostrel
    >>> to_krovak = vostrel.Converter("CZ", "FiLambda", "Krovak")
    >>> x, y = to_krovak.convert([50.0903, 49.1951], [14.4003, 16.6068])

The package calls the native library ``libvostrel.so`` through ctypes. The
library reads its configuration file once per process; ``vostrel.load``
chooses it before the first use. ``vostrel.dask`` converts chunked Dask arrays.
"""
from vostrel._batch import has_batch_export
from vostrel._library import ConfigurationError, ConversionError, VostrelError, configuration, load
from vostrel._systems import (DEGREES_PER_RADIAN, RADIANS_PER_DEGREE, Relation, System, format, parse_latlon,
                              relations, systems)
from vostrel.converter import FAILED_INT, Converter, grid_reference

__version__ = "1.0.0"

__all__ = [
    "Converter", "ConfigurationError", "ConversionError", "VostrelError", "FAILED_INT",
    "Relation", "System", "configuration", "format", "grid_reference", "has_batch_export", "load", "parse_latlon",
    "relations", "systems", "RADIANS_PER_DEGREE", "DEGREES_PER_RADIAN", "__version__",
]
