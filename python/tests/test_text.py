# The text side: systems(), relations(), format() and parse_latlon(), with the
# library's Windows-1250 texts arriving as str and Czech str going in.
#
# Expected values are worked by hand from the formats' definitions (an angle of
# 50.5 degrees is 50 degrees, 30 minutes, 00.0 seconds; 50 2 17 is
# 50 + 2/60 + 17/3600 degrees) and from the library's string table (the names
# of the systems), and the relation list from config/vostrel.reg.
import pytest

import vostrel


def test_systems_carry_the_library_names_in_czech():
    by_word = {s.word: s for s in vostrel.systems()}
    # The words in the systems table's order, then the EPSG names of their rows.
    assert list(by_word) == ["Sevrinka", "FiLambda", "FiLambdaDecimal", "Krovak", "NatGrid", "OrdSurv", "WGS84",
                             "UTM33", "EPSG:4326", "EPSG:4258", "EPSG:5514", "EPSG:27700", "EPSG:32633",
                             "EPSG:25833"]
    assert by_word["Krovak"].name == "Křovákovy souřadnice"
    assert by_word["FiLambda"].name == "zeměpisné souřadnice (šířka a délka)"
    assert by_word["FiLambdaDecimal"].name == "zeměpisné souřadnice (desetinný tvar)"
    assert by_word["OrdSurv"].description == "souřadnice je znakový řetězec, např. 'TQ 15783 25731'"
    assert by_word["FiLambda"].description.endswith("např. 50 2 17 je 50°2'17''")
    assert (by_word["Krovak"].code, by_word["FiLambdaDecimal"].code, by_word["UTM33"].code) == (3, 6, 7)
    assert by_word["FiLambdaDecimal"].relation_code == 2
    assert by_word["UTM33"].negate_y and not by_word["WGS84"].negate_y
    assert {s.kind for s in by_word.values()} == {"int", "degrees", "text"}


def test_epsg_names_in_epsgs_axis_order():
    # EPSG's own definitions: 4258/4326 latitude, longitude; 5514 easting, northing
    # of S-JTSK / Krovak East North (-Y, -X of the Krovak pair); 27700 and the UTM
    # zone 33N codes easting, northing, both positive.
    by_word = {s.word: s for s in vostrel.systems()}
    assert by_word["EPSG:5514"].code == 3 and by_word["EPSG:5514"].axes == (-2, -1)
    assert by_word["EPSG:5514"].written(1042499, 744252) == (-744252, -1042499)
    assert by_word["EPSG:5514"].library(-744252, -1042499) == (1042499, 744252)
    assert by_word["EPSG:4326"].relation_code == 2 and by_word["EPSG:4326"].axes == (1, 2)
    assert by_word["EPSG:27700"].code == 4 and by_word["EPSG:27700"].axes == (1, 2)
    assert by_word["EPSG:32633"].code == 7 and by_word["EPSG:32633"].negate_y
    assert by_word["EPSG:25833"].axes == by_word["UTM33"].axes == (1, -2)
    assert vostrel.Converter("CZ", "epsg:5514", "FiLambda").source is by_word["EPSG:5514"]
    with pytest.raises(ValueError, match=r"EPSG:3857.*no system served here \(EPSG codes: EPSG:4326, "
                                         r"EPSG:4258, EPSG:5514, EPSG:27700, EPSG:32633, EPSG:25833\)"):
        vostrel.Converter("CZ", "EPSG:3857", "FiLambda")
    assert vostrel.format("EPSG:5514", -744252, -1042499) == ("1042499", "744252")


def test_relations_of_one_context_and_of_all():
    gb = vostrel.relations("GB")
    assert {f"{r.source}_{r.target}" for r in gb} == {
        "FiLambda_NatGrid", "NatGrid_FiLambda", "FiLambda_OrdSurv", "OrdSurv_FiLambda", "NatGrid_OrdSurv",
        "OrdSurv_NatGrid"}
    assert [r.code for r in gb] == sorted(r.code for r in gb)
    assert all(r.context == "GB" for r in gb)
    every = vostrel.relations()
    assert {r.context for r in every} == {"CZ", "CZHIST", "SK", "GB"}
    assert len(every) == sum(len(vostrel.relations(c)) for c in ("GB", "cz", "CZHIST", "SK"))
    krovak = next(r for r in every if (r.context, r.source, r.target) == ("CZ", "FiLambda", "Krovak"))
    assert krovak.code == 2 << 22 | 3
    assert vostrel.relations("NONE") == []


@pytest.mark.parametrize("system, x, y, labelled, expected", [
    ("FiLambda", 50.5, 14.25, True, ("50°30'00.0\" sš.", "14°15'00.0\" vd.")),
    ("FiLambda", -50.5, -14.25, True, ("50°30'00.0\" jš.", "14°15'00.0\" zd.")),
    ("FiLambda", -50.5, 14.25, False, ("-50°30'00.0\"", "14°15'00.0\"")),
    ("FiLambdaDecimal", 50.5, -14.25, True, ("50.5", "-14.25")),
    ("Krovak", 1042499, 744252, True, ("X = 1042499", "Y = 744252")),
    ("Krovak", 1042499, 744252, False, ("1042499", "744252")),
    ("NatGrid", 216667, 771283, True, ("East: 216667", "North: 771283")),
    ("Sevrinka", -5, 7, True, ("x = -5", "y = 7")),
    ("WGS84", 457102, -5548843, False, ("457102", "-5548843")),
    ("UTM33", 457102, 5548843, False, ("457102", "-5548843")),
    ("OrdSurv", "TQ 15783 25731", None, True, ("TQ 15783 25731", "")),
])
def test_format(system, x, y, labelled, expected):
    assert vostrel.format(system, x, y, labelled=labelled) == expected


def test_format_writes_float_grid_values_in_whole_units():
    # The float metres convert() gives, shown as the library's whole-unit text (halves up).
    assert vostrel.format("Krovak", 1042495.5, 744252.49) == ("1042496", "744252")
    assert vostrel.format("UTM33", 457101.94665094296, 5548842.95042166) == ("457102", "-5548843")
    x, y = vostrel.Converter("CZ", "FiLambda", "Krovak").convert(50.0903, 14.4003)
    assert vostrel.format("Krovak", x, y) == ("1042496", "744252")


def test_format_refuses_what_the_library_cannot_take():
    with pytest.raises(vostrel.InputError, match="a number is wanted"):
        vostrel.format("Krovak", float("nan"), 2)
    with pytest.raises(ValueError, match="32-bit"):
        vostrel.format("Krovak", 2**31, 2)
    with pytest.raises(ValueError, match="63"):
        vostrel.format("OrdSurv", "T" * 64)
    with pytest.raises(ValueError, match="unknown"):
        vostrel.format("Mercator", 1, 2)


@pytest.mark.parametrize("text, degrees", [
    ("50 2 17", 50 + 2 / 60 + 17 / 3600),
    ("50°2'17''", 50 + 2 / 60 + 17 / 3600),
    ("50°30'00.0\" sš.", 50.5),          # the labelled form the library writes
    ("14°15'00.0\" zd.", 14.25),         # a hemisphere word does not turn the sign
    ("-14°15'00.0\"", -14.25),
    ("14,5", 14.5),
    ("šířka 49.5 stupňů", 49.5),         # Czech words are separators
])
def test_parse_latlon(text, degrees):
    assert vostrel.parse_latlon(text) == pytest.approx(degrees, abs=1e-12)


def test_parse_latlon_round_trips_the_labelled_format():
    text, _ = vostrel.format("FiLambda", 49.123456, 0, labelled=True)
    assert vostrel.parse_latlon(text) == pytest.approx(49.123456, abs=0.05 / 3600)


@pytest.mark.parametrize("text", ["", "sever", "14 30", "150 30 0"])
def test_parse_latlon_refuses(text):
    with pytest.raises(ValueError, match="no angle"):
        vostrel.parse_latlon(text)


def test_characters_outside_windows_1250_are_refused_by_name():
    with pytest.raises(ValueError, match="Windows-1250 lacks"):
        vostrel.parse_latlon("50→2 17")
    with pytest.raises(ValueError, match="NUL"):
        vostrel.parse_latlon("50\0")
    with pytest.raises(TypeError):
        vostrel.parse_latlon(b"50")  # type: ignore[arg-type]


def test_format_reports_values_the_library_refuses():
    with pytest.raises(ValueError, match="cannot format nan, 1 as FiLambda"):
        vostrel.format("FiLambda", float("nan"), 1)
