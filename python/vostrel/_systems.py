"""The coordinate system words, the queries over the loaded relations, and the
text exports: ``systems``, ``relations``, ``format`` and ``parse_latlon``.

The words are those of the command-line tool: the relation words of the
configuration ("Sevrinka", "FiLambda", "Krovak", "NatGrid", "OrdSurv",
"WGS84"), whose codes are read from the library itself, "FiLambdaDecimal"
(latitude and longitude shown in decimal degrees, converted through the
relations of "FiLambda"), and "UTM33": the "WGS84" pair with the northing
positive instead of negated. Words are whole and compared ignoring case.
"""
from __future__ import annotations

import ctypes
import math
from dataclasses import dataclass
from typing import Dict, List, NamedTuple, Optional, Tuple, Union

from vostrel._library import (CONTEXT_SIZE, OUTPUT_BUFFER_SIZE, ConversionError, EnumRelationsProc, InputError,
                              RelationError, from_ansi, native, to_ansi)

__all__ = ["Area", "System", "Relation", "systems", "relations", "format", "parse_latlon", "resolve_system",
           "RADIANS_PER_DEGREE", "DEGREES_PER_RADIAN"]

#: The factors the library's own text exports use between degrees and radians.
RADIANS_PER_DEGREE = 0.017453292519943295
DEGREES_PER_RADIAN = 57.29577951308232

_RELATION_WORDS = ("Sevrinka", "FiLambda", "Krovak", "NatGrid", "OrdSurv", "WGS84")
_FILAMBDA_DECIMAL = 6


class Area(NamedTuple):
    """Where a grid's points lie: ``x_from <= x < x_below`` and ``y_from <= y < y_below``,
    in the values the package takes for the system (the UTM33 northing positive, the
    WGS84 one negated), with ``text`` saying so for messages. A point outside is none
    of the grid's (or comes from a point far from it, latitude and longitude swapped,
    say): it fails, in and out."""

    x_from: float
    x_below: float
    y_from: float
    y_below: float
    text: str

    def negated_y(self) -> "Area":
        """The same area for the system whose second value is this one's negated."""
        y_from = -self.y_below if self.y_below != math.inf else -math.inf
        # -v < -y_from holds where v > y_from: the bound moves by one step of a double.
        return Area(self.x_from, self.x_below, math.nextafter(y_from, math.inf), math.nextafter(-self.y_from,
                    math.inf), self.text)


# "Positive" as a lower bound that is met: the smallest positive double.
_POSITIVE = math.nextafter(0.0, 1.0)

#: Each grid's area, in its relation word's values, as the command-line tool
#: checks it: the one place the package states them (the UTM33 word reads the
#: WGS84 row with its northing negated). Host grid: within 250 000 units of
#: its origin (15.47 deg E, 49.84 deg N) both ways, Europe from 22 to 68 deg N
#: and 20 deg W to 51 deg E. UTM 33: the northern hemisphere to about 84.5 deg
#: N, within 700 km of the zone's central meridian (15 deg E).
_GRID_AREAS = {
    "Sevrinka": Area(-250000, 250000, -250000, 250000,
                     "the host grid's area, x and y within 250000 units of its origin"),
    "Krovak": Area(_POSITIVE, math.inf, _POSITIVE, math.inf,
                   "the Krovak grid's area, where both coordinates are positive (X southwards, then Y westwards)"),
    "NatGrid": Area(0, 700000, 0, 1300000,
                    "the National Grid's area (eastings 0 to 700000, northings 0 to 1300000)"),
    "UTM33": Area(-200000, 1200000, 0, 9400000,
                  "the UTM zone 33 grid's area (eastings -200000 to 1200000, northings 0 to 9400000 "
                  "in the northern hemisphere)"),
}


@dataclass(frozen=True)
class System:
    """One coordinate system word the package accepts.

    ``code`` is the library's system code (``DisplayCoord`` and ``LoadCoordString``
    take it); ``relation_code`` the code its relations carry (2 for
    "FiLambdaDecimal"); ``kind`` is ``"int"`` (a pair of whole numbers),
    ``"degrees"`` (latitude and longitude in degrees) or ``"text"`` (a grid
    reference); ``negate_y`` is true for "UTM33", whose northing the package
    negates to and from the library's "WGS84" pair. ``name`` and
    ``description`` are the library's Czech display name and input form;
    ``area`` where a grid's points lie (None for the others).
    """

    word: str
    code: int
    relation_code: int
    kind: str
    negate_y: bool
    name: str
    description: str
    area: Optional[Area] = None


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


def _kind_of(code: int) -> str:
    if code == 5:
        return "text"
    if code in (2, _FILAMBDA_DECIMAL):
        return "degrees"
    return "int"


def _table() -> Dict[str, System]:
    """The words by their upper-case spelling, built once from the library's codes."""
    global _systems
    if _systems is None:
        lib = native()
        table: Dict[str, System] = {}

        def add(word: str, code: int, relation_code: int, negate_y: bool = False,
                area: Optional[Area] = None) -> None:
            table[word.upper()] = System(word, code, relation_code, _kind_of(code), negate_y,
                                         _load_string(lib.LoadCoordString, code),
                                         _load_string(lib.LoadCoordModel, code), area or _GRID_AREAS.get(word))

        for word in _RELATION_WORDS:
            # A relation name of the word to itself gives its code on both sides.
            code = lib.GetRecountTyp(f"{word}_{word}".encode()) & 0xFFFF
            add(word, code, code, area=_GRID_AREAS["UTM33"].negated_y() if word == "WGS84" else None)
        filambda = table["FILAMBDA"].code
        add("FiLambdaDecimal", _FILAMBDA_DECIMAL, filambda)
        wgs84 = table["WGS84"].code
        add("UTM33", wgs84, wgs84, negate_y=True)
        _systems = table
    return _systems


def resolve_system(word: str) -> System:
    """The system of a word (whole, any letter case); ``RelationError`` listing the words otherwise."""
    if not isinstance(word, str):
        raise TypeError(f"a system word must be a str, not {type(word).__name__}")
    table = _table()
    system = table.get(word.upper())
    if system is None:
        words = ", ".join(s.word for s in table.values())
        raise RelationError(f"unknown coordinate system {word!r} (words: {words})")
    return system


def _word_of(relation_code: int) -> str:
    for system in _table().values():
        if system.relation_code == relation_code and system.code == relation_code and not system.negate_y:
            return system.word
    return f"?{relation_code}"


def systems() -> List[System]:
    """Every coordinate system word the package accepts, with the library's name and input form."""
    return list(_table().values())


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

    Whole-number systems take two integers; "FiLambda" (degrees, minutes and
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
        ix, iy = _whole(x), _whole(y)
        if sys_.negate_y:
            iy = -iy
        if not (-2**31 <= ix < 2**31 and -2**31 <= iy < 2**31):
            raise InputError(f"{sys_.word} values are 32-bit whole numbers: {x!r}, {y!r}")
        value_x, value_y = ctypes.c_int32(ix), ctypes.c_int32(iy)
    if not lib.DisplayCoord(sys_.code, ctypes.byref(value_x), ctypes.byref(value_y), out_x, out_y, int(bool(labelled))):
        raise ConversionError(f"the library cannot format {x!r}, {y!r} as {sys_.word}")
    return from_ansi(out_x.value), from_ansi(out_y.value)


def _whole(value: Union[int, float, str]) -> int:
    if isinstance(value, float):
        if not value.is_integer():
            raise InputError(f"a whole number is wanted, not {value!r}")
        return int(value)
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
