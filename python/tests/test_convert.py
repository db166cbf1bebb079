# Converter.convert and convert_text on scalars, sequences and arrays: shapes,
# dtypes, the failure modes, the system words and their aliases, in both modes
# (float metres by default, whole units with whole=True).
#
# Expected values: the README's published tool examples (50.0903 14.4003 is
# Krovak 1042496 744252 with the national definition; NN 16667 71283 is 56°47'48.7" N 5°00'13.2" W), the
# package's own scalar results for the shape and dtype cases (every element
# must equal the scalar conversion of the same point), and pyproj's UTM zone 33
# (EPSG:32633) as an independent computation of the UTM33 pair.
import pickle

import numpy as np
import pytest

import vostrel

LAT, LON = 50.0903, 14.4003
KROVAK = (1042496, 744252)


@pytest.fixture(scope="module")
def to_krovak() -> vostrel.Converter:
    return vostrel.Converter("CZ", "FiLambda", "Krovak", whole=True)


@pytest.fixture(scope="module")
def from_krovak() -> vostrel.Converter:
    return vostrel.Converter("CZ", "Krovak", "FiLambda", whole=True)


def test_scalar_gives_the_published_pair(to_krovak):
    x, y = to_krovak.convert(LAT, LON)
    assert (int(x), int(y)) == KROVAK
    assert np.ndim(x) == 0 and np.ndim(y) == 0
    # Float metres by default: the same point unrounded, its nearest whole
    # numbers the published pair.
    fx, fy = vostrel.Converter("CZ", "FiLambda", "Krovak").convert(LAT, LON)
    assert isinstance(fx, np.float64) and (np.floor(fx + 0.5), np.floor(fy + 0.5)) == KROVAK
    assert fx != KROVAK[0] and abs(fx - KROVAK[0]) < 0.5


def test_words_ignore_case_and_context_case(to_krovak):
    other = vostrel.Converter("cz", "filambda", "KROVAK", whole=True)
    assert tuple(map(int, other.convert(LAT, LON))) == KROVAK


@pytest.mark.parametrize("shape", [(0,), (1,), (7,), (3, 4), (2, 3, 5), (4, 1)])
@pytest.mark.parametrize("dtype", [np.float64, np.float32, np.int64, np.int16])
def test_shapes_and_dtypes_match_the_scalar_results(to_krovak, shape, dtype):
    rng = np.random.default_rng(17)
    lat = rng.uniform(48.6, 51.0, shape).astype(dtype) if dtype in (np.float64, np.float32) else \
        rng.integers(49, 51, shape, endpoint=True).astype(dtype)
    lon = rng.uniform(12.1, 18.8, shape).astype(dtype) if dtype in (np.float64, np.float32) else \
        rng.integers(13, 18, shape, endpoint=True).astype(dtype)
    x, y = to_krovak.convert(lat, lon)
    assert x.shape == shape and y.shape == shape
    assert x.dtype == np.int32 and y.dtype == np.int32
    assert not np.ma.getmaskarray(x).any()
    for index in np.ndindex(*shape):
        sx, sy = to_krovak.convert(float(lat[index]), float(lon[index]))
        assert (x[index], y[index]) == (sx, sy)


def test_sequences_and_noncontiguous_arrays(to_krovak):
    grid = np.array([[LAT, 49.1951, 50.0], [LON, 16.6068, 15.0]])
    x, y = to_krovak.convert(list(grid[0]), tuple(grid[1]))
    xt, yt = to_krovak.convert(grid.T[:, 0], grid.T[:, 1])  # strided columns
    assert list(x) == list(xt) and list(y) == list(yt)
    assert (x[0], y[0]) == KROVAK


def test_broadcasting_a_scalar_against_an_array(to_krovak):
    x, y = to_krovak.convert(LAT, [LON, LON, LON])
    assert list(x) == [KROVAK[0]] * 3 and list(y) == [KROVAK[1]] * 3


def test_integer_input_to_degrees(from_krovak):
    for dtype in (np.int32, np.int64, np.uint32, np.float64):
        lat, lon = from_krovak.convert(np.array([KROVAK[0]], dtype), np.array([KROVAK[1]], dtype))
        assert lat.dtype == np.float64
        assert abs(lat[0] - LAT) < 1e-4 and abs(lon[0] - LON) < 1e-4


def test_fractional_whole_number_input_is_refused(from_krovak):
    with pytest.raises(vostrel.InputError, match="whole numbers"):
        from_krovak.convert([1042499.5], [744252.0])


def test_float_mode_takes_and_gives_fractions():
    # A surveyor's coordinates with fractions, which whole mode refuses.
    c = vostrel.Converter("CZ", "Krovak", "FiLambda")
    lat, lon = c.convert(1042496.4, 744252.7)
    assert isinstance(lat, np.float64) and abs(lat - LAT) < 1e-4 and abs(lon - LON) < 1e-4
    # A decimetre moves the result: the input is not rounded.
    lat2, _ = c.convert(1042496.5, 744252.7)
    assert lat2 != lat
    for dtype in (np.int32, np.int64, np.float32, np.float64):
        a, b = c.convert(np.array([KROVAK[0]], dtype), np.array([KROVAK[1]], dtype))
        assert a.dtype == np.float64 and (a[0], b[0]) == c.convert(float(KROVAK[0]), float(KROVAK[1]))
    x, y = vostrel.Converter("CZ", "FiLambda", "Krovak").convert([LAT, np.nan, 91.0], [LON, LON, np.inf])
    assert type(x) is np.ndarray and x.dtype == np.float64
    assert np.isfinite(x[0]) and np.isnan(x[1:]).all() and np.isnan(y[1:]).all()


def test_float_and_whole_modes_agree_to_the_rounding():
    rng = np.random.default_rng(8)
    lat, lon = rng.uniform(48.6, 51.0, 2000), rng.uniform(12.1, 18.8, 2000)
    for word in ("Krovak", "Sevrinka", "UTM33"):
        fx, fy = vostrel.Converter("CZ", "FiLambda", word).convert(lat, lon)
        wx, wy = vostrel.Converter("CZ", "FiLambda", word, whole=True).convert(lat, lon)
        # Away from a half, the nearest whole number is the whole-unit result.
        clear = (np.abs(fx - np.floor(fx) - 0.5) > 1e-6) & (np.abs(fy - np.floor(fy) - 0.5) > 1e-6)
        assert clear.mean() > 0.99
        assert np.array_equal(np.floor(fx + 0.5)[clear], wx.data[clear]), word
        assert np.array_equal(np.floor(fy + 0.5)[clear], wy.data[clear]), word


def test_non_numeric_input_is_refused(to_krovak):
    with pytest.raises(TypeError):
        to_krovak.convert(np.array(["50"]), np.array(["14"]))
    with pytest.raises(TypeError, match="convert_text"):
        vostrel.Converter("GB", "OrdSurv", "FiLambda").convert(1, 2)


# Points the chains reject: a latitude outside the Krovak step's domain, NaN
# input and, into integers, a value beyond 32 bits.
def test_nan_mode_into_degrees(from_krovak):
    lat, lon = from_krovak.convert([KROVAK[0], np.nan, 2**40], [KROVAK[1], 744252, 1])
    assert np.isfinite(lat[0]) and np.isfinite(lon[0])
    assert np.isnan(lat[1:]).all() and np.isnan(lon[1:]).all()


def test_nan_mode_into_integers_masks(to_krovak):
    x, y = to_krovak.convert([LAT, np.nan, 91.0], [LON, LON, np.inf])
    assert isinstance(x, np.ma.MaskedArray) and x.dtype == np.int32
    assert list(np.ma.getmaskarray(x)) == [False, True, True]
    assert list(np.ma.getmaskarray(y)) == [False, True, True]
    assert x.data[1] == vostrel.FAILED_INT and y.data[2] == vostrel.FAILED_INT
    assert (x[0], y[0]) == KROVAK
    assert to_krovak.convert(np.nan, LON)[0] is np.ma.masked


def test_raise_mode_names_the_first_failed_point(to_krovak):
    assert tuple(map(int, to_krovak.convert(LAT, LON, errors="raise"))) == KROVAK
    with pytest.raises(vostrel.ConversionError, match=r"2 of 4 points failed, the first at index \(0, 1\)"):
        to_krovak.convert([[LAT, np.nan], [LAT, np.nan]], [[LON, LON], [LON, LON]], errors="raise")
    with pytest.raises(ValueError, match="errors"):
        to_krovak.convert(LAT, LON, errors="ignore")


def test_unknown_words_and_relations_raise_the_package_error():
    # One hierarchy: every error of the package's own is a VostrelError (and
    # a ValueError for callers that caught that).
    for args, message in [(("CZ", "FiLambda", "Krovakx"), "unknown coordinate system 'Krovakx'"),
                          (("CZ", "FiLambda", "NatGrid"), "holds no relation FiLambda_NatGrid.*FiLambda_Krovak"),
                          (("CZECHIA12", "FiLambda", "Krovak"), "longer than 8")]:
        with pytest.raises(vostrel.RelationError, match=message) as raised:
            vostrel.Converter(*args)
        assert isinstance(raised.value, vostrel.VostrelError) and isinstance(raised.value, ValueError)
    for error in (vostrel.ConfigurationError, vostrel.ConversionError, vostrel.InputError, vostrel.RelationError):
        assert issubclass(error, vostrel.VostrelError)
    with pytest.raises(vostrel.InputError):
        vostrel.Converter("CZ", "FiLambda", "Krovak").convert(LAT, LON, errors="ignore")


@pytest.mark.parametrize("whole", [True, False])
def test_utm33_is_wgs84_with_the_northing_positive(whole):
    pyproj = pytest.importorskip("pyproj")
    lat = np.array([LAT, 49.1951, 48.8])
    lon = np.array([LON, 16.6068, 13.9])
    e, n = vostrel.Converter("CZ", "FiLambda", "UTM33", whole=whole).convert(lat, lon)
    ew, nw = vostrel.Converter("CZ", "FiLambda", "WGS84", whole=whole).convert(lat, lon)
    assert list(e) == list(ew) and list(n) == list(-nw)
    pe, pn = pyproj.Transformer.from_crs("EPSG:4326", "EPSG:32633").transform(lat, lon)
    # The classical series agree with PROJ's to millimetres here (whole metres: the rounding).
    tolerance = 0.5 if whole else 0.01
    assert np.abs(e - pe).max() <= tolerance and np.abs(n - pn).max() <= tolerance
    back_lat, back_lon = vostrel.Converter("CZ", "UTM33", "FiLambda", whole=whole).convert(e, n)
    wlat, wlon = vostrel.Converter("CZ", "WGS84", "FiLambda", whole=whole).convert(ew, nw)
    assert list(back_lat) == list(wlat) and list(back_lon) == list(wlon)


def test_one_system_in_two_forms_needs_no_relation():
    c = vostrel.Converter("CZ", "FiLambda", "FiLambdaDecimal")
    lat, lon = c.convert([LAT, np.nan], [LON, 1.0])
    assert lat[0] == LAT and lon[0] == LON and np.isnan(lat[1])
    e, n = vostrel.Converter("CZ", "UTM33", "WGS84", whole=True).convert(457102, 5548843)
    assert (e, n) == (457102, -5548843)
    e, n = vostrel.Converter("CZ", "UTM33", "WGS84").convert(457102.25, 5548843.5)
    assert (e, n) == (457102.25, -5548843.5)
    assert c.inverse().convert(LAT, LON) == (LAT, LON)
    # A context that is not configured is refused, as the tool refuses it: a
    # misspelt one must not skip a datum shift its right name would make.
    with pytest.raises(vostrel.RelationError, match="'nowhere' holds no relation"):
        vostrel.Converter("nowhere", "FiLambda", "FiLambdaDecimal")


def test_grid_references_both_ways():
    to_ref = vostrel.Converter("GB", "FiLambda", "OrdSurv")
    from_ref = vostrel.Converter("GB", "OrdSurv", "FiLambda")
    lat, lon = from_ref.convert_text(["NN 16667 71283", "XX 1 2"])
    # README: 56°47'48.7" N, 5°00'13.2" W.
    assert abs(lat[0] - (56 + 47 / 60 + 48.7 / 3600)) < 0.05 / 3600
    assert abs(lon[0] + (5 + 0 / 60 + 13.2 / 3600)) < 0.05 / 3600
    assert np.isnan(lat[1]) and np.isnan(lon[1])
    refs = to_ref.convert(lat, lon)
    assert refs.dtype == object and refs.shape == (2,)
    assert refs[0] == "NN 16667 71283" and refs[1] is None
    assert from_ref.convert_text("NN 16667 71283")[0] == lat[0]
    e, n = vostrel.Converter("GB", "OrdSurv", "NatGrid").convert_text(np.array([["NN 16667 71283"]]))
    assert e.shape == (1, 1) and (e[0, 0], n[0, 0]) == (216667, 771283)
    # A grid reference names whole metres: fractions towards one are rounded half up.
    refs = vostrel.Converter("GB", "NatGrid", "OrdSurv").convert([216666.5, 216667.49], [771283.2, 771282.5])
    assert list(refs) == ["NN 16667 71283", "NN 16667 71283"]
    with pytest.raises(vostrel.ConversionError):
        from_ref.convert_text(["NN 16667 71283", "x" * 70], errors="raise")
    with pytest.raises(TypeError):
        from_ref.convert_text([3])


def test_grid_references_of_every_precision_read_as_the_tool_reads_them():
    to_grid = vostrel.Converter("GB", "OrdSurv", "NatGrid")
    # The south-west corners of the squares the references name (the
    # Ordnance Survey's reading; the tool's table of cases has the same).
    cases = {
        "TQ 388 773": (538800, 177300),
        "TQ388773": (538800, 177300),
        "tq 38 77": (538000, 177000),
        "NN1666771283": (216667, 771283),
        "NN 16667 71283": (216667, 771283),
        "NN 1 7": (210000, 770000),
        "SV 0 0": (0, 0),
    }
    e, n = to_grid.convert_text(list(cases), errors="raise")
    assert e.dtype == np.float64 and [(a, b) for a, b in zip(e, n)] == list(cases.values())
    # No such reference: an odd number of digits, groups of two lengths (the
    # second TQ case is a 100 m reference with one digit in the wrong group,
    # not the 1 km square TQ 3887 and a stray 773), six digits a group, a
    # third group, no digits.
    bad = ["NN 16667", "NN 166667 712833", "TQ 38 773", "TQ 3887 773", "TQ 1 2 3", "TQ", "T 388 773", "TQ 388 773x"]
    e, n = to_grid.convert_text(bad)
    assert np.isnan(e).all() and np.isnan(n).all()
    e, n = vostrel.Converter("GB", "OrdSurv", "NatGrid", whole=True).convert_text(bad)
    assert e.mask.all() and n.mask.all()
    with pytest.raises(vostrel.ConversionError, match="8 of 8 points failed"):
        to_grid.convert_text(bad, errors="raise")
    assert vostrel.grid_reference("TQ 388 773") == "TQ 38800 77300"
    assert vostrel.grid_reference("NN 166667 712833") is None
    assert vostrel.grid_reference("TQ 3887 773") is None


def test_grid_reference_texts_the_library_cannot_hold_are_none():
    # A character beyond Windows-1250 or a NUL is no letter, digit or blank;
    # blanks beyond the 63 characters of a text register are still blanks.
    assert vostrel.grid_reference("TQ 388 7\u20ac3") is None
    assert vostrel.grid_reference("TQ 388\0 773") is None
    assert vostrel.grid_reference("TQ" + " " * 200 + "388 773") == "TQ 38800 77300"
    with pytest.raises(TypeError):
        vostrel.grid_reference(388773)


def test_grid_reference_without_the_export_says_so(monkeypatch):
    # An older library lacks ExpandGridRef: the package names it rather than
    # read references another way.
    monkeypatch.setattr(vostrel.converter, "optional_export", lambda name: None)
    with pytest.raises(vostrel.ConfigurationError, match="ExpandGridRef"):
        vostrel.grid_reference("TQ 388 773")


def test_converters_pickle_as_their_words_and_mode(to_krovak):
    copy = pickle.loads(pickle.dumps(to_krovak))
    assert repr(copy) == "Converter('CZ', 'FiLambda', 'Krovak', whole=True)"
    assert tuple(map(int, copy.convert(LAT, LON))) == KROVAK
    floats = pickle.loads(pickle.dumps(vostrel.Converter("CZ", "FiLambda", "Krovak")))
    assert repr(floats) == "Converter('CZ', 'FiLambda', 'Krovak')" and not floats.whole
    assert floats.convert(LAT, LON) == vostrel.Converter("CZ", "FiLambda", "Krovak").convert(LAT, LON)


def test_the_readme_example_runs(tmp_path):
    # The example of python/README.md, on the shipped configuration.
    import os
    import re
    import subprocess
    import sys

    from conftest import CONFIG, PYTHON_DIR

    readme = open(os.path.join(PYTHON_DIR, "README.md"), encoding="utf-8").read()
    code = re.search(r"```python\n(.*?)```", readme, re.S).group(1).replace("/etc/vostrel/vostrel.reg", CONFIG)
    env = {k: v for k, v in os.environ.items() if k != "VOSTREL_REGISTRY"}
    out = subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True, check=True).stdout
    lines = out.splitlines()
    assert lines[0] == "1042495.911 744252.023"  # the comment beside the print says so
    assert lines[1] == "('50°05\\'25.1\" sš.', '14°24\\'01.1\" vd.')"
    assert "216667" in lines[2] and "771283" in lines[2]



@pytest.mark.parametrize("context, source, target, lat, lon, tolerance", [
    # PROJ's choice of operation between the EPSG codes (pyproj's default
    # transformer): the datum shifts differ from the configuration's Helmert
    # models by up to a few metres; a wrong axis order or sign would be off by
    # hundreds of kilometres.
    ("CZ", "EPSG:4326", "EPSG:5514", [50.0875, 49.1951, 48.8], [14.4214, 16.6068, 13.9], 5.0),
    ("GB", "EPSG:4326", "EPSG:27700", [51.4778, 55.9533, 50.1], [-0.0015, -3.1883, -5.5], 5.0),
    ("CZ", "EPSG:4326", "EPSG:32633", [50.0875, 49.1951, 48.8], [14.4214, 16.6068, 13.9], 1.0),
    ("CZ", "EPSG:4258", "EPSG:25833", [50.0875, 49.1951, 48.8], [14.4214, 16.6068, 13.9], 1.5),
])
def test_epsg_names_agree_with_pyproj(context, source, target, lat, lon, tolerance):
    pyproj = pytest.importorskip("pyproj")
    e, n = vostrel.Converter(context, source, target).convert(np.array(lat), np.array(lon))
    pe, pn = pyproj.Transformer.from_crs(source, target).transform(lat, lon)
    assert np.abs(e - pe).max() <= tolerance and np.abs(n - pn).max() <= tolerance, (e, n, pe, pn)
    back_lat, back_lon = vostrel.Converter(context, target, source).convert(e, n)
    assert np.abs(back_lat - np.array(lat)).max() < 1e-4 and np.abs(back_lon - np.array(lon)).max() < 1e-4
