"""vostrel: coordinate conversion along the relation chains of the vostrel library,
on scalars and NumPy arrays.

    >>> import vostrel
    >>> to_krovak = vostrel.Converter("CZ", "FiLambda", "Krovak")
    >>> x, y = to_krovak.convert([50.0903, 49.1951], [14.4003, 16.6068])   # float64 metres
    >>> x, y = to_krovak.transform(50.0903, 14.4003)                       # as pyproj's Transformer

The package calls the native library ``libvostrel.so`` through ctypes. The
library reads its configuration file once per process; ``vostrel.load``
chooses it before the first use. ``vostrel.dask`` converts chunked Dask arrays.
"""
from vostrel._batch import has_batch_export, has_real_export
from vostrel._library import (ConfigurationError, ConversionError, InputError, RelationError, VostrelError,
                              configuration, load)
from vostrel._systems import (DEGREES_PER_RADIAN, RADIANS_PER_DEGREE, Area, Relation, System, format, parse_latlon,
                              relations, systems)
from vostrel.converter import FAILED_INT, Converter, grid_reference

__version__ = "1.0.0"

__all__ = [
    "Converter", "ConfigurationError", "ConversionError", "InputError", "RelationError", "VostrelError", "FAILED_INT",
    "Area", "Relation", "System", "configuration", "format", "grid_reference", "has_batch_export", "has_real_export",
    "load", "parse_latlon",
    "relations", "systems", "RADIANS_PER_DEGREE", "DEGREES_PER_RADIAN", "__version__",
]
