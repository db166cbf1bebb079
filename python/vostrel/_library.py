"""Finding and loading the native library, the prototypes of its exports,
the one configuration file it reads per process, and the conversion between
Python's ``str`` and the library's Windows-1250 texts.

The native library reads its configuration once, when the process loads it:
the file named by ``VOSTREL_REGISTRY``, else the default file compiled into
it. ``load`` chooses that file by setting the variable just before the
library is loaded; everything here loads the library lazily on first use.
"""
from __future__ import annotations

import ctypes
import ctypes.util
import os
import threading
from typing import Optional, Tuple

__all__ = ["VostrelError", "ConfigurationError", "ConversionError", "InputError", "RelationError", "load", "configuration",
           "optional_export"]

#: The text register's size: a text value has at most 63 characters.
TEXT_SIZE = 64
#: The longest context name.
CONTEXT_SIZE = 8
#: Output buffers handed to the library's text exports (it writes at most 64 bytes).
OUTPUT_BUFFER_SIZE = 256


class VostrelError(Exception):
    """The base of every error this package raises of its own (arguments of the wrong
    Python type raise ``TypeError``)."""


class ConfigurationError(VostrelError, RuntimeError):
    """The native library cannot be found, lacks an export the call needs, or has already
    read another configuration file."""


class RelationError(VostrelError, ValueError):
    """A word that names no coordinate system, a context name the library cannot take, or
    a context that holds no such relation."""


class InputError(VostrelError, ValueError):
    """A value or an argument the package cannot hand to the library: a fraction for a
    whole-number converter, a text with a character Windows-1250 lacks, an unknown option."""


class ConversionError(VostrelError, ValueError):
    """A conversion failed: at least one point of an array (with ``errors="raise"`` or
    ``errcheck=True``), or the one value of ``format`` or ``parse_latlon``."""


class RecountRequest(ctypes.Structure):
    """The packed request record of ``RecountCoord``."""

    _pack_ = 1
    _fields_ = [
        ("contextName", ctypes.c_char * 9),
        ("recountTyp", ctypes.c_uint32),
        ("inX", ctypes.c_void_p),
        ("inY", ctypes.c_void_p),
        ("outX", ctypes.c_void_p),
        ("outY", ctypes.c_void_p),
    ]


#: The callback of ``EnumCoordTypes``: context name, relation code, user data.
EnumRelationsProc = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_char_p, ctypes.c_uint32, ctypes.c_size_t)

_lock = threading.Lock()
_native: Optional[ctypes.CDLL] = None
_registry: Optional[str] = None  # the file the loaded library read; None: the library's own rule
_library_path: Optional[str] = None


def _installed_library() -> Optional[str]:
    """The library path recorded by ``cmake --install``, if the package was installed that way."""
    try:
        from vostrel import _install  # type: ignore[attr-defined]
    except ImportError:
        return None
    return getattr(_install, "LIBRARY", None)


def _find_library(library: Optional[str]) -> str:
    """The path or name under which to load the native library: the argument, else
    ``VOSTREL_LIBRARY``, else the path ``cmake --install`` recorded, else the system's search."""
    for candidate in (library, os.environ.get("VOSTREL_LIBRARY"), _installed_library()):
        if candidate:
            return candidate
    return ctypes.util.find_library("vostrel") or "libvostrel.so.1"


#: The exports a library may lack, with their argument and result types: looked up by
#: attribute (``optional_export``), so that an older library still loads.
_OPTIONAL_EXPORTS = {
    # int32_t RecountCoordArray(const char*, uint32_t, int32_t count, const void* inX, const void* inY,
    #                           void* outX, void* outY, int32_t* status)
    "RecountCoordArray": ([ctypes.c_char_p, ctypes.c_uint32, ctypes.c_int32] + [ctypes.c_void_p] * 5, ctypes.c_int32),
    # int32_t RecountCoordArrayReal(const char*, uint32_t, int32_t count, const double* inX,
    #                               const double* inY, double* outX, double* outY, int32_t* status)
    "RecountCoordArrayReal": ([ctypes.c_char_p, ctypes.c_uint32, ctypes.c_int32] + [ctypes.c_void_p] * 5,
                              ctypes.c_int32),
    # int32_t ExpandGridRef(const char* text, char* out, int32_t* reason)
    "ExpandGridRef": ([ctypes.c_char_p, ctypes.c_void_p, ctypes.POINTER(ctypes.c_int32)], ctypes.c_int32),
}


def _declare(lib: ctypes.CDLL) -> None:
    """Sets the argument and result types of the exports this package calls."""
    i32, u32, vp, cp = ctypes.c_int32, ctypes.c_uint32, ctypes.c_void_p, ctypes.c_char_p
    lib.RecountCoord.argtypes = [ctypes.POINTER(RecountRequest)]
    lib.RecountCoord.restype = i32
    lib.ScanFiLambda.argtypes = [cp, ctypes.POINTER(ctypes.c_double)]
    lib.ScanFiLambda.restype = i32
    lib.DisplayCoord.argtypes = [u32, vp, vp, vp, vp, i32]
    lib.DisplayCoord.restype = i32
    lib.LoadCoordString.argtypes = [u32, vp, i32]
    lib.LoadCoordString.restype = i32
    lib.LoadCoordModel.argtypes = [u32, vp, i32]
    lib.LoadCoordModel.restype = i32
    lib.EnumCoordTypes.argtypes = [cp, EnumRelationsProc, ctypes.c_size_t]
    lib.EnumCoordTypes.restype = i32
    lib.IsRelation.argtypes = [cp, u32]
    lib.IsRelation.restype = i32
    lib.GetRecountTyp.argtypes = [cp]
    lib.GetRecountTyp.restype = u32
    for name, (argtypes, restype) in _OPTIONAL_EXPORTS.items():
        function = getattr(lib, name, None)
        if function is not None:
            function.argtypes, function.restype = argtypes, restype


def optional_export(name: str) -> Optional[ctypes._CFuncPtr]:  # type: ignore[name-defined]
    """The loaded library's export ``name`` of ``_OPTIONAL_EXPORTS``, or None when it lacks it."""
    assert name in _OPTIONAL_EXPORTS
    return getattr(native(), name, None)


def _same_file(a: Optional[str], b: Optional[str]) -> bool:
    if a is None or b is None:
        return a is b
    return os.path.realpath(a) == os.path.realpath(b)


def load(registry: Optional[str] = None, library: Optional[str] = None) -> None:
    """Loads the native library, choosing the configuration file it reads.

    Call it before the first conversion or query of the process. ``registry``
    is the configuration file (registry export format); without it the
    library's own rule applies (``VOSTREL_REGISTRY``, else the default file
    compiled into the library). ``library`` is the path of ``libvostrel.so``;
    without it ``VOSTREL_LIBRARY``, else the path recorded at install time,
    else the system's library search.

    The library reads its configuration once per process. Calling ``load``
    again with the file already read (or with no arguments) does nothing;
    asking for another file, or another library, after the library has been
    loaded raises ``ConfigurationError``. A ``registry`` that is not a
    readable file raises ``FileNotFoundError`` and loads nothing; otherwise it
    is set as ``VOSTREL_REGISTRY`` in the process's environment, so that child
    processes (Dask's workers) read the same file.
    """
    global _native, _registry, _library_path
    with _lock:
        if registry is not None:
            registry = os.path.abspath(os.fspath(registry))
        if _native is not None:
            if registry is not None and not _same_file(registry, _registry):
                read = _registry if _registry is not None else "the library's default file"
                raise ConfigurationError(
                    f"the native library has already read its configuration ({read}) in this process; "
                    f"call vostrel.load(registry={registry!r}) before the first conversion or query"
                )
            if library is not None and library != _library_path:
                raise ConfigurationError(
                    f"the native library is already loaded from {_library_path!r}; "
                    f"call vostrel.load(library=...) before the first conversion or query"
                )
            return
        if registry is not None:
            if not os.path.isfile(registry):
                raise FileNotFoundError(f"no configuration file {registry!r}")
            os.environ["VOSTREL_REGISTRY"] = registry
        path = _find_library(library)
        try:
            lib = ctypes.CDLL(path)
        except OSError as error:
            raise ConfigurationError(
                f"cannot load the native library {path!r} ({error}); install libvostrel, "
                "or name it with VOSTREL_LIBRARY or vostrel.load(library=...)"
            ) from error
        _declare(lib)
        _native = lib
        _library_path = path
        _registry = registry if registry is not None else (os.environ.get("VOSTREL_REGISTRY") or None)


def native() -> ctypes.CDLL:
    """The loaded native library, loading it by the library's own rule on first use."""
    lib = _native
    if lib is None:
        load()
        lib = _native
        assert lib is not None
    return lib


def configuration() -> Tuple[Optional[str], Optional[str]]:
    """The configuration file the loaded library read (None: its default file) and the
    library's path; (None, None) before the library is loaded."""
    return _registry, _library_path


def adopt(registry: Optional[str], library: Optional[str]) -> None:
    """Makes this process use the configuration of another (a converter arriving in a
    worker process): loads it if nothing is loaded yet, else checks that it is the same."""
    if _native is None:
        load(registry=registry, library=library)
    elif registry is not None and not _same_file(registry, _registry):
        load(registry=registry)  # raises the clear error


def to_ansi(text: str, what: str) -> bytes:
    """``text`` as the library's 8-bit text (Windows-1250); ``InputError`` naming ``what``
    when it holds a character the code page lacks or a NUL."""
    if not isinstance(text, str):
        raise TypeError(f"{what} must be a str, not {type(text).__name__}")
    try:
        data = text.encode("cp1250")
    except UnicodeEncodeError as error:
        raise InputError(f"{what} {text!r} holds {text[error.start]!r}, which Windows-1250 lacks") from None
    if b"\0" in data:
        raise InputError(f"{what} {text!r} holds a NUL character")
    return data


def from_ansi(data: bytes) -> str:
    """The library's 8-bit text (Windows-1250) as ``str``."""
    return data.decode("cp1250", errors="replace")
