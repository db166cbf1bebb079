"""The coordinate system words, the queries over the loaded relations, and the
text exports: ``systems``, ``relations``, ``format`` and ``parse_latlon``.

The words and their columns are the systems table of the library's sources
(``_systems_table``, generated from resources/systems.def): the relation
words of the configuration ("Sevrinka", "FiLambda", "Krovak", "NatGrid",
"OrdSurv", "WGS84"), whose codes are read from the library itself,
"FiLambdaDecimal" (latitude and longitude shown in decimal degrees,
converted through the relations of "FiLambda"), and "UTM33": the "WGS84"
pair with the northing positive instead of negated. Words are whole and
compared ignoring case. "EPSG:<code>" names the word of a row that has the
code, in EPSG's axis order and signs ("EPSG:5514" is the Krovak pair as
easting = -Y, northing = -X).
"""
from __future__ import annotations

import ctypes
import math
from dataclasses import dataclass
from typing import Dict, List, NamedTuple, Optional, Tuple, Union

from vostrel._library import (CONTEXT_SIZE, OUTPUT_BUFFER_SIZE, ConfigurationError, ConversionError, EnumRelationsProc,
                              InputError, RelationError, from_ansi, native, to_ansi)
from vostrel._systems_table import AREAS, RELATION_WORDS, WORDS

__all__ = ["Area", "System", "Relation", "systems", "relations", "format", "parse_latlon", "resolve_system",
           "RADIANS_PER_DEGREE", "DEGREES_PER_RADIAN"]

#: The factors the library's own text exports use between degrees and radians.
RADIANS_PER_DEGREE = 0.017453292519943295
DEGREES_PER_RADIAN = 57.29577951308232


class Area(NamedTuple):
    """Where a grid's points lie, in the library's pair (the WGS84 northing negated):
    the whole units ``x0 <= x <= x1`` and ``y0 <= y <= y1``, and a real value where its
    nearest whole unit (halves up) is one of them; ``text`` states it for messages. A
    point outside is none of the grid's, and a result outside comes from a point far
    from it (latitude and longitude swapped, say): either fails."""

    x0: int
    x1: int
    y0: int
    y1: int
    text: str


#: Each grid's area by its system code (the systems table's area columns, as
#: the command-line tool checks them).
_GRID_AREAS = {code: Area(*row) for code, row in AREAS.items()}


@dataclass(frozen=True)
class System:
    """One coordinate system name the package accepts: a word, or an EPSG code.

    ``code`` is the library's system code (``DisplayCoord`` and ``LoadCoordString``
    take it); ``relation_code`` the code its relations carry (2 for
    "FiLambdaDecimal"); ``kind`` is ``"int"`` (a pair of whole numbers),
    ``"degrees"`` (latitude and longitude in degrees) or ``"text"`` (a grid
    reference); ``axes`` says how the pair is written: the first and second
    value, each the library's x (1) or y (2), negative when negated ((1, -2)
    for "UTM33", whose northing the package negates to and from the
    library's "WGS84" pair; (-2, -1) for "EPSG:5514"); ``negate_y`` is true
    when only the northing is negated. ``epsg`` is the EPSG code of an EPSG
    name (0 for a word) and ``epsg_codes`` the codes of the word's row.
    ``name`` and ``description`` are the library's Czech display name and
    input form; ``area`` where a grid's points lie (None for the others).
    """

    word: str
    code: int
    relation_code: int
    kind: str
    negate_y: bool
    name: str
    description: str
    axes: Tuple[int, int] = (1, 2)
    epsg: int = 0
    epsg_codes: Tuple[int, ...] = ()
    english: str = ""
    area: Optional[Area] = None

    def written(self, x, y):  # type: ignore[no-untyped-def]
        """The pair as this name writes it, from the library's (x, y) (numbers or arrays)."""
        pair = (x, y)
        return tuple(-pair[abs(a) - 1] if a < 0 else pair[a - 1] for a in self.axes)

    def library(self, first, second):  # type: ignore[no-untyped-def]
        """The library's (x, y) from the pair as this name writes it."""
        out = [None, None]
        for value, a in zip((first, second), self.axes):
            out[abs(a) - 1] = -value if a < 0 else value
        return out[0], out[1]


class Relation(NamedTuple):
    """One configured relation: its context, source and target words and its relation code."""

    context: str
    source: str
    target: str
    code: int


_systems: Optional[Dict[str, System]] = None


def _load_string(function: ctypes._CFuncPtr, code: int) -> str:  # type: ignore[name-defined]
    buffer = ctypes.create_string_buffer(OUTPUT_BUFFER_SIZE)
    function(code, buffer, OUTPUT_BUFFER_SIZE)
    return from_ansi(buffer.value)


def _table() -> Dict[str, System]:
    """The names by their upper-case spelling, built once from the systems table, with
    the codes of the relation words read from the library (and checked against the table)."""
    global _systems
    if _systems is None:
        lib = native()
        table: Dict[str, System] = {}
        for word in RELATION_WORDS:
            # A relation name of the word to itself gives its code on both sides.
            code = lib.GetRecountTyp(f"{word}_{word}".encode()) & 0xFFFF
            row_code = next(row[1] for row in WORDS if row[0] == word)
            if code != row_code:
                raise ConfigurationError(f"the library gives {word} the code {code}, the package's table "
                                         f"{row_code}: the package and the library are of different versions")
        for word, code, relation_code, kind, axes, epsg_codes, epsg_axes, _note, english, _line in WORDS:
            name = _load_string(lib.LoadCoordString, code)
            description = _load_string(lib.LoadCoordModel, code)
            for spelled, rule, epsg in [(word, axes, 0)] + [(f"EPSG:{c}", epsg_axes, c) for c in epsg_codes]:
                table[spelled.upper()] = System(spelled, code, relation_code, kind, tuple(rule) == (1, -2), name,
                                                description, tuple(rule), epsg, tuple(epsg_codes), english,
                                                _GRID_AREAS.get(code))
        _systems = table
    return _systems


def resolve_system(word: str) -> System:
    """The system of a word (whole, any letter case); ``RelationError`` listing the words otherwise."""
    if not isinstance(word, str):
        raise TypeError(f"a system word must be a str, not {type(word).__name__}")
    table = _table()
    system = table.get(word.upper())
    if system is None:
        words = ", ".join(s.word for s in table.values() if not s.epsg)
        codes = ", ".join(s.word for s in table.values() if s.epsg)
        if word.upper().startswith("EPSG:"):
            raise RelationError(f"the EPSG code of {word!r} names no system served here (EPSG codes: {codes})")
        raise RelationError(f"unknown coordinate system {word!r} (words: {words}; EPSG codes: {codes})")
    return system


def _word_of(relation_code: int) -> str:
    for system in _table().values():
        if system.relation_code == relation_code and system.code == relation_code and system.axes == (1, 2) \
                and not system.epsg:
            return system.word
    return f"?{relation_code}"


def systems() -> List[System]:
    """Every coordinate system name the package accepts (the words, then the EPSG names),
    with the library's name and input form."""
    table = list(_table().values())
    return [s for s in table if not s.epsg] + [s for s in table if s.epsg]


def context_bytes(context: str) -> bytes:
    """A context name as the library takes it; ``RelationError`` when it is longer than 8 characters."""
    data = to_ansi(context, "the context name")
    if len(data) > CONTEXT_SIZE:
        raise RelationError(f"the context name {context!r} is longer than {CONTEXT_SIZE} characters")
    return data


def relations(context: Optional[str] = None) -> List[Relation]:
    """The loaded relations of one context (in any letter case), or of every context, in
    the library's order (by relation code, then context). With a context each relation
    carries the name as given, as the library reports it."""
    lib = native()
    name = None if context is None else context_bytes(context)
    found: List[Relation] = []

    def report(context_name: bytes, code: int, user_data: int) -> int:
        found.append(Relation(from_ansi(context_name), _word_of(code >> 22), _word_of(code & 0xFFFF), code))
        return 1

    lib.EnumCoordTypes(name, EnumRelationsProc(report), 0)
    return found


def format(system: str, x: Union[int, float, str], y: Union[int, float, None] = None,
           labelled: bool = False) -> Tuple[str, str]:
    """The library's two texts (``DisplayCoord``) for one value of a system.

    Grid systems take two numbers, written in whole units (a float rounded half
    up, as the library's texts have no fractions); "FiLambda" (degrees, minutes and
    seconds) and "FiLambdaDecimal" take latitude and longitude in degrees;
    "UTM33" takes the easting and the positive northing; "OrdSurv" takes the
    grid-reference text as ``x`` and gives it back with an empty second text.
    ``labelled`` chooses the labelled formats ("X = 1042499", "50°05'25.1" sš.").
    ``InputError`` for values it cannot hand to the library, ``ConversionError`` for
    values the library does not format (a NaN angle, say).
    """
    sys_ = resolve_system(system)
    lib = native()
    out_x = ctypes.create_string_buffer(OUTPUT_BUFFER_SIZE)
    out_y = ctypes.create_string_buffer(OUTPUT_BUFFER_SIZE)
    if sys_.kind == "text":
        text = to_ansi(str(x), "a grid reference")
        if len(text) >= 64:
            raise InputError(f"a grid reference has at most 63 characters: {x!r}")
        value_x: ctypes._SimpleCData | ctypes.Array = ctypes.create_string_buffer(text, 64)  # type: ignore[type-arg]
        value_y: ctypes._SimpleCData | ctypes.Array = ctypes.create_string_buffer(1)  # type: ignore[type-arg]
    elif sys_.kind == "degrees":
        if y is None:
            raise TypeError(f"{sys_.word} takes two values")
        value_x = ctypes.c_double(float(x) * RADIANS_PER_DEGREE)
        value_y = ctypes.c_double(float(y) * RADIANS_PER_DEGREE)
    else:
        if y is None:
            raise TypeError(f"{sys_.word} takes two values")
        ix, iy = sys_.library(_whole(x), _whole(y))
        if not (-2**31 <= ix < 2**31 and -2**31 <= iy < 2**31):
            raise InputError(f"{sys_.word} values are 32-bit whole numbers: {x!r}, {y!r}")
        value_x, value_y = ctypes.c_int32(ix), ctypes.c_int32(iy)
    if not lib.DisplayCoord(sys_.code, ctypes.byref(value_x), ctypes.byref(value_y), out_x, out_y, int(bool(labelled))):
        raise ConversionError(f"the library cannot format {x!r}, {y!r} as {sys_.word}")
    return from_ansi(out_x.value), from_ansi(out_y.value)


def _whole(value: Union[int, float, str]) -> int:
    """A grid value as the library's text shows it: whole units, a float rounded half up."""
    if isinstance(value, float):
        if not math.isfinite(value):
            raise InputError(f"a number is wanted, not {value!r}")
        whole = math.floor(value)
        return whole + (value - whole >= 0.5)  # exact: value - floor(value) has no rounding
    if isinstance(value, str):
        raise TypeError(f"a number is wanted, not the text {value!r}")
    return int(value)


def parse_latlon(text: str) -> float:
    """One geographic angle read from text by the library's ``ScanFiLambda``, in degrees.

    The text holds decimal degrees ("50.0903", "14,4003") or degrees, minutes and
    seconds separated by any other characters ("50°5'25.1"", "50 5 25.1"); a
    '-' anywhere makes the angle negative, a hemisphere word does not.
    ``ConversionError`` when the library reads no angle from it.
    """
    data = to_ansi(text, "an angle")
    radians = ctypes.c_double()
    if not native().ScanFiLambda(data, ctypes.byref(radians)):
        raise ConversionError(f"no angle in {text!r}")
    return radians.value * DEGREES_PER_RADIAN
