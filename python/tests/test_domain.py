# Nothing wrong reported as success: points outside a grid's area, results
# that are no place, a negated northing that would wrap, and masked input,
# in both modes. Each case names what it must give and why.
#
# Expected values: the grids' areas as the package states them
# (vostrel.System.area, from the systems table: the Krovak grid holds Czechia and Slovakia, the
# National Grid's squares end at 700 km and 1300 km, UTM 33 is the northern
# hemisphere to 84 deg N within 700 km of 15 deg E, the host grid Europe),
# the range of latitude and longitude, and the int32 range.
import numpy as np
import pytest

import vostrel

LAT, LON = 50.0903, 14.4003

# context, source, target, x, y: points that must fail in both modes, each for
# the reason in its comment.
FAILING = [
    # A northing typed with one digit too many, and northings beyond the pole
    # (latitudes of 499, 91 and 180 degrees otherwise) and at 2^31 - 1.
    ("CZ", "UTM33", "FiLambda", 458000, 55488430),
    ("CZ", "UTM33", "FiLambda", 458000, 10100000),
    ("CZ", "UTM33", "FiLambda", 458000, 20000000),
    ("CZ", "UTM33", "FiLambda", 458000, 2**31 - 1),
    ("CZ", "WGS84", "FiLambda", 458000, 5548843),   # the WGS84 pair's northing is negated: this is the south
    ("CZ", "UTM33", "FiLambda", 4580000, 5548843),  # an easting 4000 km from the zone's meridian
    # The host grid far from its origin (longitudes of 281987 degrees otherwise).
    ("CZ", "Sevrinka", "FiLambda", 2000000000, 2000000000),
    ("CZ", "Sevrinka", "FiLambda", -2000000000, -2000000000),
    ("CZ", "Sevrinka", "Krovak", 400000, 0),
    # Krovak with a sign lost (EPSG:5514 writes the pair negated), the National Grid beyond its squares.
    ("CZ", "Krovak", "FiLambda", -1042496, -744252),
    ("GB", "NatGrid", "FiLambda", 700000, 100000),
    ("GB", "NatGrid", "FiLambda", 100000, -1),
    # Latitude and longitude swapped: the result lies outside the target grid.
    ("CZ", "FiLambda", "UTM33", LON, LAT),
    ("GB", "FiLambda", "NatGrid", -1.5, 52.0),
]


@pytest.mark.parametrize("whole", [True, False])
@pytest.mark.parametrize("context, source, target, x, y", FAILING)
def test_points_outside_a_grid_fail(context, source, target, x, y, whole):
    c = vostrel.Converter(context, source, target, whole=whole)
    ox, oy = c.convert([x], [y])
    assert np.ma.getmaskarray(ox).all() or np.isnan(ox).all()
    with pytest.raises(vostrel.ConversionError, match="outside|no latitude"):
        c.convert(x, y, errors="raise")


# Swapped axes, the commonest mistake: the point fails and the message says the swapped pair
# converts (the tool's "swapped X and Y?"); a point wrong in other ways gets no such hint.
SWAPPED = [
    ("CZ", "Krovak", "FiLambda", 744252, 1042496, True),     # Prague's Krovak pair given as Y X
    ("CZ", "FiLambda", "Krovak", LON, LAT, True),            # longitude before latitude
    ("CZ", "EPSG:5514", "FiLambda", -1042496, -744252, True),  # EPSG:5514 northing before easting
    ("CZ", "Krovak", "FiLambda", -1042496, -744252, False),  # a sign lost: swapped, still outside
]


@pytest.mark.parametrize("context, source, target, x, y, hinted", SWAPPED)
def test_swapped_axes_are_named(context, source, target, x, y, hinted):
    c = vostrel.Converter(context, source, target)
    with pytest.raises(vostrel.ConversionError) as raised:
        c.convert(x, y, errors="raise")
    assert ("swapped convert" in str(raised.value)) == hinted, str(raised.value)
    if hinted:
        c.convert(y, x, errors="raise")  # the hint's own claim


def test_the_same_points_inside_convert():
    # The areas' edges: the cases above just inside.
    for context, source, target, x, y in [("CZ", "UTM33", "FiLambda", 458000, 5548843),
                                          ("CZ", "Sevrinka", "FiLambda", -10414, -1739),
                                          ("GB", "NatGrid", "FiLambda", 699999, 100000),
                                          ("GB", "NatGrid", "FiLambda", 100000, 0),
                                          ("CZ", "WGS84", "FiLambda", 458000, -5548843)]:
        lat, lon = vostrel.Converter(context, source, target).convert(x, y, errors="raise")
        assert -90 <= lat <= 90 and -180 <= lon <= 180
    assert vostrel.Converter("CZ", "Sevrinka", "FiLambda", whole=True).convert(-10414, -1739, errors="raise")


def test_areas_are_stated_per_system():
    # In the library's pair: every name of a grid shares its area.
    by_word = {s.word: s for s in vostrel.systems()}
    assert by_word["UTM33"].area is by_word["WGS84"].area is by_word["EPSG:32633"].area
    assert by_word["WGS84"].area[:4] == (-200000, 1200000, -9330000, 0)
    assert by_word["NatGrid"].area[:4] == (0, 699999, 0, 1299999)
    assert by_word["FiLambda"].area is None and by_word["OrdSurv"].area is None
    for word in ("Sevrinka", "Krovak", "NatGrid", "WGS84"):
        assert by_word[word].area.text
    # Real values belong where their nearest whole unit does.
    c = vostrel.Converter("GB", "NatGrid", "FiLambda")
    lat, _ = c.convert([699999.49, 699999.5, -0.5, -0.51], [100000, 100000, 100000, 100000])
    assert list(np.isnan(lat)) == [False, True, False, True]
    # EPSG:5514 is the Krovak pair negated and swapped: inside the Krovak grid's area.
    lat, lon = vostrel.Converter("CZ", "EPSG:5514", "FiLambda").convert(-744252.0, -1042496.0, errors="raise")
    assert abs(lat - LAT) < 1e-4 and abs(lon - LON) < 1e-4
    assert np.isnan(vostrel.Converter("CZ", "EPSG:5514", "FiLambda").convert(744252.0, 1042496.0)[0])


def test_a_negated_northing_never_wraps():
    # -(-2^31) has no int32: the point fails instead of coming back as -2^31.
    e, n = vostrel.Converter("CZ", "WGS84", "UTM33", whole=True).convert([457102, 457102], [-2**31, -5548843])
    assert list(np.ma.getmaskarray(n)) == [True, False] and n[1] == 5548843
    e, n = vostrel.Converter("CZ", "UTM33", "WGS84", whole=True).convert([457102], [-2**31])
    assert np.ma.getmaskarray(n).all()
    e, n = vostrel.Converter("CZ", "WGS84", "UTM33").convert(457102.5, -2.0**31)
    assert n == 2.0**31  # floats negate exactly


def test_same_system_angles_beyond_the_range_fail():
    c = vostrel.Converter("CZ", "FiLambda", "FiLambdaDecimal")
    lat, lon = c.convert([90.0, 90.5, LAT, -90.0], [180.0, LON, -180.5, -180.0])
    assert list(np.isnan(lat)) == [False, True, True, False]


@pytest.mark.parametrize("whole", [True, False])
def test_masked_input_stays_masked(whole):
    # The README's round trip: the NaN point is masked in the whole-unit
    # output, and its data (-2^31) must not convert back as a place.
    to_krovak = vostrel.Converter("CZ", "FiLambda", "Krovak", whole=True)
    x, y = to_krovak.convert(np.array([LAT, np.nan]), np.array([LON, 15.0]))
    assert x.data[1] == vostrel.FAILED_INT
    lat, lon = vostrel.Converter("CZ", "Krovak", "FiLambda", whole=whole).convert(x, y)
    assert isinstance(lat, np.ma.MaskedArray) and list(lat.mask) == [False, True]
    assert np.isnan(lat.data[1]) and np.isnan(lon.data[1]) and abs(lat[0] - LAT) < 1e-4
    # A mask on either input, on any shape, leaves the point out.
    lat = np.ma.masked_array([[LAT, LAT], [LAT, LAT]], mask=[[False, True], [False, False]])
    lon = np.ma.masked_array([[LON, LON], [LON, LON]], mask=[[False, False], [True, False]])
    gx, gy = vostrel.Converter("CZ", "FiLambda", "Krovak", whole=whole).convert(lat, lon)
    assert gx.mask.tolist() == [[False, True], [True, False]] == gy.mask.tolist()
    assert vostrel.Converter("CZ", "FiLambda", "Krovak", whole=whole).convert(np.ma.masked, LON)[0] is np.ma.masked
    with pytest.raises(vostrel.ConversionError, match="masked"):
        vostrel.Converter("CZ", "FiLambda", "Krovak", whole=whole).convert(lat, lon, errors="raise")
    # To text: None at the masked point.
    refs = vostrel.Converter("GB", "FiLambda", "OrdSurv").convert(np.ma.masked_array([56.8, 56.8], mask=[0, 1]),
                                                                  [-5.0, -5.0])
    assert refs[0].startswith("NN") and refs[1] is None
    # transform keeps each argument's form: a masked array stays masked.
    tx, ty = vostrel.Converter("CZ", "FiLambda", "Krovak").transform(lat, np.ma.getdata(lon))
    assert isinstance(tx, np.ma.MaskedArray) and type(ty) is np.ndarray
    assert tx.mask.tolist() == [[False, True], [False, False]] and np.isnan(ty[0, 1])
