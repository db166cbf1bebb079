# The package's array path through the library's batch exports, in slices:
# RecountCoordArray's results equal those of the per-point path over
# RecountCoord (the package's path for a library without the batch export,
# forced here in this process); RecountCoordArrayReal's in short slices equal
# those in one call.
import os
import pickle
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import vostrel



CASES = [("CZ", "FiLambda", "Krovak"), ("CZ", "Krovak", "FiLambda"), ("CZ", "FiLambda", "UTM33"),
         ("GB", "FiLambda", "NatGrid"), ("GB", "FiLambda", "OrdSurv"), ("GB", "OrdSurv", "NatGrid")]


def test_the_batch_export_gives_the_per_point_results(tmp_path, monkeypatch):
    import vostrel._batch as batch

    assert vostrel.has_batch_export()
    monkeypatch.setattr(batch, "_batch_export", lambda: None)
    rng = np.random.default_rng(3)
    lat = rng.uniform(49.0, 58.0, 5000)
    lon = rng.uniform(-5.0, 18.0, 5000)
    lat[::97] = np.nan  # points refused before the library
    lat[5::131] = 1e300  # points the UTM step refuses
    np.save(tmp_path / "lat.npy", lat)
    np.save(tmp_path / "lon.npy", lon)
    expected = {}
    for context, source, target in CASES:
        c = vostrel.Converter(context, source, target, whole=True)
        if source == "OrdSurv":
            refs = vostrel.Converter(context, "FiLambda", source).convert(lat, lon)
            expected[(context, source, target)] = c.convert_text([r or "" for r in refs])
        elif source == "Krovak":
            x, y = vostrel.Converter(context, "FiLambda", source, whole=True).convert(lat, lon)
            expected[(context, source, target)] = c.convert(x.astype(float).filled(np.nan),
                                                            y.astype(float).filled(np.nan))
        else:
            expected[(context, source, target)] = c.convert(lat, lon)
    script = textwrap.dedent(f"""
        import pickle, numpy as np, vostrel, vostrel._batch as batch
        batch.SLICE = 777  # several slices, the last one short
        assert vostrel.has_batch_export()
        lat, lon = np.load({str(tmp_path / "lat.npy")!r}), np.load({str(tmp_path / "lon.npy")!r})
        results = {{}}
        for context, source, target in {CASES!r}:
            c = vostrel.Converter(context, source, target, whole=True)
            if source == "OrdSurv":
                refs = vostrel.Converter(context, "FiLambda", source).convert(lat, lon)
                results[(context, source, target)] = c.convert_text([r or "" for r in refs])
            elif source == "Krovak":
                x, y = vostrel.Converter(context, "FiLambda", source, whole=True).convert(lat, lon)
                results[(context, source, target)] = c.convert(x.astype(float).filled(np.nan),
                                                               y.astype(float).filled(np.nan))
            else:
                results[(context, source, target)] = c.convert(lat, lon)
        pickle.dump(results, open({str(tmp_path / "out.pickle")!r}, "wb"))
    """)
    monkeypatch.undo()
    utm = np.ma.getmaskarray(expected[("CZ", "FiLambda", "UTM33")][0])
    # Within 700 km of the zone's central meridian (the grid's area) every finite point converts.
    assert utm[5::131].all() and not utm[np.isfinite(lat) & (lat < 90) & (lon > 8)].any()
    subprocess.run([sys.executable, "-c", script], env=dict(os.environ), check=True)
    got = pickle.load(open(tmp_path / "out.pickle", "rb"))
    for case, want in expected.items():
        have = got[case]
        if isinstance(want, tuple):
            for a, b in zip(have, want):
                assert np.array_equal(np.ma.getmaskarray(a), np.ma.getmaskarray(b)), case
                assert np.array_equal(np.ma.getdata(a), np.ma.getdata(b), equal_nan=True), case
        else:
            assert list(have) == list(want), case


def test_the_real_export_in_slices_gives_the_results_of_one_call(monkeypatch):
    import vostrel._batch as batch

    assert vostrel.has_real_export()
    rng = np.random.default_rng(4)
    lat, lon = rng.uniform(49.0, 58.0, 5000), rng.uniform(-5.0, 18.0, 5000)
    lat[::97] = np.nan
    pairs = [("CZ", "FiLambda", "Krovak"), ("CZ", "Krovak", "FiLambda"), ("GB", "FiLambda", "NatGrid")]
    inputs = {}
    for context, source, target in pairs:
        if source == "FiLambda":
            inputs[source] = (lat, lon)
        else:
            inputs[source] = vostrel.Converter(context, "FiLambda", source).convert(lat, lon)
    expected = {p: vostrel.Converter(*p).convert(*inputs[p[1]]) for p in pairs}
    monkeypatch.setattr(batch, "SLICE", 777)  # several slices, the last one short
    for p in pairs:
        got = vostrel.Converter(*p).convert(*inputs[p[1]])
        for a, b in zip(got, expected[p]):
            assert np.array_equal(a, b, equal_nan=True), p
        assert np.isnan(got[0]).sum() > 0 and not np.isnan(got[0]).all()
