# vostrel.geo on data no one here wrote: the Natural Earth countries that
# Debian's python3-geopandas ships, converted as GeoDataFrames and compared
# vertex by vertex with pyproj running each relation's own steps with the
# shipped configuration's parameters (a position-vector helmert, krovak,
# tmerc on Airy); shapely geometries of every type; one batch per call; the
# failed geometries; and agreement with the tool's convert-file.
import os
import subprocess

import numpy as np
import pytest

geopandas = pytest.importorskip("geopandas")
pyproj = pytest.importorskip("pyproj")
shapely_geometry = pytest.importorskip("shapely.geometry")
from shapely import ops  # noqa: E402

import vostrel  # noqa: E402
from vostrel import _batch, geo  # noqa: E402

# The pipelines in GIS order (longitude and latitude in degrees; EPSG's
# easting and northing), from config/vostrel.reg's models WGS84_SJTSK,
# SK_WGS84_SJTSK, WGS84_OSGB36 and SJTSK_WGS84.
_HEAD = "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=cart +ellps=WGS84 "
FORWARD = {
    "CZ": _HEAD + "+step +proj=helmert +x=-570.8 +y=-85.7 +z=-462.8 +rx=-4.998 +ry=-1.587 +rz=-5.261 +s=-3.56 "
                  "+convention=position_vector +step +inv +proj=cart +ellps=bessel +step +proj=krovak +ellps=bessel",
    "SK": _HEAD + "+step +proj=helmert +x=-485.0 +y=-169.5 +z=-483.8 +rx=-7.786 +ry=-4.398 +rz=-4.103 +s=0 "
                  "+convention=position_vector +step +inv +proj=cart +ellps=bessel +step +proj=krovak +ellps=bessel",
    "GB": _HEAD + "+step +proj=helmert +x=-446.448 +y=125.157 +z=-542.060 +rx=-0.1502 +ry=-0.2470 +rz=-0.8421 "
                  "+s=20.4894 +convention=position_vector +step +inv +proj=cart +a=6377563.396 +b=6356256.909 "
                  "+step +proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 "
                  "+a=6377563.396 +b=6356256.909",
}
CZ_INVERSE = ("+proj=pipeline +step +inv +proj=krovak +ellps=bessel +step +proj=cart +ellps=bessel "
              "+step +proj=helmert +x=570.8 +y=85.7 +z=462.8 +rx=4.998 +ry=1.587 +rz=5.261 +s=3.56 "
              "+convention=position_vector +step +inv +proj=cart +ellps=WGS84 "
              "+step +proj=unitconvert +xy_in=rad +xy_out=deg")


@pytest.fixture(scope="module")
def world():
    return geopandas.read_file(geopandas.datasets.get_path("naturalearth_lowres"))


def _vertices(geometry):
    """Every vertex of a geometry in the order of its parts, as an (n, 2) array."""
    out = []
    ops.transform(lambda x, y, z=None: out.append(np.column_stack([x, y])) or ((x, y) if z is None else (x, y, z)),
                  geometry)
    return np.concatenate(out)


def _through(pipeline, vertices):
    x, y = pyproj.Transformer.from_pipeline(pipeline).transform(vertices[:, 0], vertices[:, 1])
    return np.column_stack([x, y])


@pytest.mark.parametrize("context, country, target, epsg", [
    ("CZ", "Czechia", "Krovak", 5514),
    ("SK", "Slovakia", "EPSG:5514", 5514),
    ("GB", "United Kingdom", "NatGrid", 27700),
])
def test_natural_earth_within_a_millimetre_of_proj(world, context, country, target, epsg):
    frame = world[world.name == country]
    out = vostrel.geo.to_system(frame, context, target)
    assert out.crs.to_epsg() == epsg
    assert list(out.index) == list(frame.index)
    assert (out.drop(columns="geometry") == frame.drop(columns="geometry")).all().all()
    got, original = _vertices(out.geometry.iloc[0]), _vertices(frame.geometry.iloc[0])
    assert got.shape == original.shape and got.shape[0] > 10
    assert np.abs(got - _through(FORWARD[context], original)).max() < 0.001
    assert out.geometry.iloc[0].geom_type == frame.geometry.iloc[0].geom_type


def test_round_trip_against_proj(world):
    frame = world[world.name == "Czechia"]
    grid = geo.to_system(frame, "CZ", "Krovak")
    back = geo.to_system(grid, "CZ", "EPSG:4326")
    assert back.crs.to_epsg() == 4326
    got = _vertices(back.geometry.iloc[0])
    assert np.abs(got - _through(CZ_INVERSE, _vertices(grid.geometry.iloc[0]))).max() < 1e-8
    # The reverse model is the forward one negated: centimetres, not a true inverse.
    assert np.abs(got - _vertices(frame.geometry.iloc[0])).max() < 1e-6


def test_every_geometry_type_and_heights():
    g = shapely_geometry
    ring = [(14.0, 50.0), (14.2, 50.0), (14.2, 50.2), (14.0, 50.0)]
    hole = [(14.05, 50.05), (14.1, 50.05), (14.1, 50.1), (14.05, 50.05)]
    shapes = [
        g.Point(14.4003, 50.0903),
        g.Point(14.4003, 50.0903, 230.5),
        g.LineString(ring[:3]),
        g.Polygon(ring, [hole]),
        g.MultiPoint(ring[:3]),
        g.MultiPolygon([g.Polygon(ring), g.Polygon([(15, 49), (15.1, 49), (15.1, 49.1)])]),
        g.GeometryCollection([g.Point(14.5, 50.1), g.LineString(ring[:2])]),
    ]
    for shape in shapes:
        out = geo.convert(shape, "CZ", "FiLambda", "Krovak")
        assert out.geom_type == shape.geom_type
        assert np.abs(_vertices(out) - _through(FORWARD["CZ"], _vertices(shape))).max() < 0.001
        assert out.has_z == shape.has_z
    assert geo.convert(shapes[1], "CZ", "FiLambda", "Krovak").z == 230.5
    # The README's first conversion: X 1042496, Y 744252 is EPSG:5514's (-744252, -1042496).
    point = geo.convert(shapes[0], "CZ", "EPSG:4326", "EPSG:5514")
    assert round(point.x) == -744252 and round(point.y) == -1042496
    # As shapely's own transform takes it, part by part.
    assert ops.transform(geo.transformer("CZ", "FiLambda", "Krovak"), shapes[3]).equals(
        geo.convert(shapes[3], "CZ", "FiLambda", "Krovak"))
    assert geo.convert(g.Point(), "CZ", "FiLambda", "Krovak").is_empty


def test_one_batch_for_a_whole_frame(world, monkeypatch):
    calls = []
    real = _batch.recount_pairs

    def counted(*args, **kwargs):
        calls.append(args[2].size)
        return real(*args, **kwargs)

    monkeypatch.setattr(_batch, "recount_pairs", counted)
    europe = world[world.continent == "Europe"]
    geo.to_system(europe, "CZ", "Krovak", errors="null")
    assert len(calls) == 1
    assert calls[0] == sum(_vertices(shape).shape[0] for shape in europe.geometry)


def test_failed_geometries(world):
    # The Krovak grid's area holds Czechia and Slovakia, not Fiji (index 0) or Tanzania (index 1).
    dropped = geo.to_system(world, "CZ", "Krovak", errors="drop")
    assert {"Czechia", "Slovakia"} <= set(dropped.name) and "Fiji" not in set(dropped.name)
    failed = 177 - len(dropped)
    with pytest.raises(vostrel.ConversionError, match=rf"{failed} of 177 geometries failed \(index 0, 1, "):
        geo.to_system(world, "CZ", "Krovak")
    nulled = geo.to_system(world, "CZ", "Krovak", errors="null")
    assert len(nulled) == 177 and nulled.geometry.isna().sum() == failed
    kept = geo.to_system(world, "CZ", "Krovak", errors="keep")
    assert kept.geometry.iloc[0].equals(world.geometry.iloc[0])
    # A latitude beyond 90 degrees (x and y swapped) fails the geometry whole.
    bad = shapely_geometry.LineString([(14.4, 50.1), (50.1, 95.0)])
    with pytest.raises(vostrel.ConversionError, match="1 of 2 points failed"):
        geo.convert(bad, "CZ", "FiLambda", "Krovak")
    # A Krovak pair given with the library's positive signs is outside EPSG:5514's area.
    with pytest.raises(vostrel.ConversionError):
        geo.convert(shapely_geometry.Point(744252, 1042496), "CZ", "Krovak", "FiLambda")


def test_systems_and_crs(world):
    frame = world[world.name == "Czechia"]
    with pytest.raises(ValueError, match="is text"):
        geo.GeometryConverter("GB", "FiLambda", "OrdSurv")
    with pytest.raises(ValueError, match="holds no relation"):
        geo.GeometryConverter("GB", "FiLambda", "Krovak")
    # The package's own errors, each a ValueError as well.
    with pytest.raises(vostrel.InputError, match="is EPSG:4326, not EPSG:5514"):
        geo.to_system(frame, "CZ", "FiLambda", source="Krovak")
    bare = frame.copy()
    bare.crs = None
    with pytest.raises(vostrel.InputError, match="give source"):
        geo.to_system(bare, "CZ", "Krovak")
    with pytest.raises(vostrel.InputError, match="errors must be"):
        geo.to_system(frame, "CZ", "Krovak", errors="ignore")
    assert geo.to_system(frame, "CZ", "Sevrinka").crs is None
    utm = geo.to_system(frame, "CZ", "UTM33")
    assert utm.crs.to_epsg() == 32633 and _vertices(utm.geometry.iloc[0])[:, 1].min() > 5e6
    # A frame with heights in WGS 84's three-dimensional form (EPSG:4979) holds latitudes and longitudes.
    high = geopandas.GeoDataFrame({"h": [1]}, geometry=[shapely_geometry.Point(14.4003, 50.0903, 230.5)],
                                  crs="EPSG:4979")
    assert geo.to_system(high, "CZ", "Krovak").geometry.iloc[0].z == 230.5
    series = geo.to_system(frame.geometry, "CZ", "Krovak")
    assert isinstance(series, geopandas.GeoSeries) and series.crs.to_epsg() == 5514


def test_agrees_with_the_tool(world, tool, tmp_path):
    path = os.fspath(tmp_path / "cz.gpkg")
    run = subprocess.run([tool, "--registry", os.environ["VOSTREL_REGISTRY"], "convert-file", "--context", "CZ",
                          "--where", "name = 'Czechia'", "EPSG:4326", "Krovak",
                          geopandas.datasets.get_path("naturalearth_lowres"), path], capture_output=True, text=True)
    if run.returncode == 2 and "no GDAL" in run.stderr:
        pytest.skip("the tool was built without GDAL")
    assert run.returncode == 0, run.stderr
    from_tool = geopandas.read_file(path)
    ours = geo.to_system(world[world.name == "Czechia"], "CZ", "Krovak")
    assert np.array_equal(_vertices(from_tool.geometry.iloc[0]), _vertices(ours.geometry.iloc[0]))
