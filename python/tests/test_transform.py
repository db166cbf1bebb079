# Converter.transform as a pyproj user knows it: the argument order, the
# results in the form of the arguments, NaN as the one failure value,
# errcheck, radians, direction and inverse().
#
# Expected values: pyproj's Transformer.transform on the same points (its
# result forms and its errcheck behaviour), and the package's own convert()
# of the same points (transform must be the same conversion).
import ast
import math

import numpy as np
import pytest

import vostrel

LAT, LON = 50.0903, 14.4003


@pytest.fixture(scope="module")
def to_krovak() -> vostrel.Converter:
    return vostrel.Converter("CZ", "FiLambda", "Krovak")


def test_results_take_the_form_of_the_arguments(to_krovak):
    want = to_krovak.convert(LAT, LON)
    x, y = to_krovak.transform(LAT, LON)
    assert type(x) is float and type(y) is float and (x, y) == want
    x, y = to_krovak.transform([LAT, LAT], (LON, LON))
    assert x == [want[0]] * 2 and y == (want[1],) * 2
    x, y = to_krovak.transform(np.array([[LAT]]), np.array([[LON]]))
    assert type(x) is np.ndarray and x.shape == (1, 1) and x[0, 0] == want[0]
    # The same forms as pyproj's for the same arguments.
    pyproj = pytest.importorskip("pyproj")
    theirs = pyproj.Transformer.from_crs("EPSG:4326", "EPSG:32633")
    ours = vostrel.Converter("CZ", "FiLambda", "UTM33")
    for args in [(LAT, LON), ([LAT, 49.0], [LON, 16.0]), ((LAT, 49.0), (LON, 16.0)),
                 (np.array([LAT, 49.0]), np.array([LON, 16.0]))]:
        a, b = ours.transform(*args)
        pa, pb = theirs.transform(*args)
        assert type(a) is type(pa) and type(b) is type(pb)
        assert np.allclose(a, pa, atol=0.01, rtol=0) and np.allclose(b, pb, atol=0.01, rtol=0)


def test_epsg_names_in_epsgs_axes(to_krovak):
    # EPSG:5514 writes the Krovak pair as easting -Y, northing -X.
    x, y = to_krovak.transform([LAT], [LON])
    e, n = vostrel.Converter("CZ", "EPSG:4326", "EPSG:5514").transform([LAT], [LON])
    assert (e, n) == ([-y[0]], [-x[0]])
    assert vostrel.Converter("CZ", "EPSG:5514", "EPSG:4326").transform(e, n) == to_krovak.inverse().transform(x, y)


def test_failures_are_nan_or_raise_with_errcheck(to_krovak):
    x, y = to_krovak.transform([LAT, math.nan, 91.0], [LON, LON, LON])
    assert not math.isnan(x[0]) and math.isnan(x[1]) and math.isnan(x[2]) and math.isnan(y[2])
    assert math.isnan(to_krovak.transform(math.nan, LON)[0])
    with pytest.raises(vostrel.ConversionError, match=r"2 of 3 points failed, the first at index \(1,\)"):
        to_krovak.transform([LAT, math.nan, 91.0], [LON, LON, LON], errcheck=True)
    assert to_krovak.transform(LAT, LON, errcheck=True) == to_krovak.transform(LAT, LON)


def test_whole_units_come_back_as_floats():
    c = vostrel.Converter("CZ", "FiLambda", "Krovak", whole=True)
    x, y = c.transform([LAT, math.nan], [LON, LON])
    assert x[0] == 1042496.0 and type(x[0]) is float and math.isnan(x[1])
    arrays = c.transform(np.array([LAT, math.nan]), np.array([LON, LON]))
    assert arrays[0].dtype == np.float64 and type(arrays[0]) is np.ndarray


def test_radians_direction_and_inverse(to_krovak):
    x, y = to_krovak.transform(math.radians(LAT), math.radians(LON), radians=True)
    assert (x, y) == to_krovak.transform(math.radians(LAT) * 57.29577951308232,
                                         math.radians(LON) * 57.29577951308232)
    back = to_krovak.inverse()
    assert repr(back) == "Converter('CZ', 'Krovak', 'FiLambda')" and back.inverse().source.word == "FiLambda"
    assert to_krovak.transform(x, y, direction="INVERSE") == back.transform(x, y)
    lat, lon = back.transform(x, y, radians=True)
    assert abs(lat - math.radians(LAT)) < 1e-8 and abs(lon - math.radians(LON)) < 1e-8
    assert to_krovak.transform([x], [y], direction="ident") == ([x], [y])
    pyproj = pytest.importorskip("pyproj")
    assert to_krovak.transform(x, y, direction=pyproj.enums.TransformDirection.INVERSE) == back.transform(x, y)
    with pytest.raises(vostrel.InputError, match="direction"):
        to_krovak.transform(x, y, direction="SIDEWAYS")
    assert vostrel.Converter("CZ", "FiLambda", "Krovak", whole=True).inverse().whole


def test_text_sides_are_for_convert():
    with pytest.raises(TypeError, match="convert"):
        vostrel.Converter("GB", "FiLambda", "OrdSurv").transform(56.0, -5.0)


def test_the_readme_session_gives_what_it_shows():
    # The pycon block of python/README.md: each expression, then the repr it
    # shows (or the error's class and message).
    import os
    import re

    from conftest import PYTHON_DIR

    readme = open(os.path.join(PYTHON_DIR, "README.md"), encoding="utf-8").read()
    lines = re.search(r"```pycon\n(.*?)```", readme, re.S).group(1).splitlines()
    names = {"vostrel": vostrel}
    for i, line in enumerate(lines):
        if not line.startswith(">>> "):
            continue
        code = line[4:].split("   #")[0]
        shown = lines[i + 1] if i + 1 < len(lines) and not lines[i + 1].startswith(">>> ") else None
        if shown is None:
            exec(code, names)
        elif shown.startswith("vostrel."):
            kind, message = shown[len("vostrel."):].split(": ", 1)
            with pytest.raises(getattr(vostrel, kind)) as raised:
                eval(code, names)
            assert str(raised.value) == message
        else:
            # The shown digits of a float metre, to the fast kernels' 1e-6 m of the extended steps.
            got, want = eval(code, names), ast.literal_eval(shown)
            assert type(got) is type(want) and np.allclose(got, want, rtol=0, atol=1e-6), code
