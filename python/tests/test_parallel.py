# Many conversions at once: threads sharing converters, Dask's threaded
# scheduler and a local distributed cluster of two worker processes, each
# compared point for point with the serial result of the same arrays.
import threading

import numpy as np
import pytest

import vostrel

N = 10**6
CHUNKS = 8


def _area(n: int, seed: int):
    rng = np.random.default_rng(seed)
    return rng.uniform(48.6, 51.0, n), rng.uniform(12.1, 18.8, n)


@pytest.fixture(scope="module")
def points():
    lat, lon = _area(N, 1)
    converter = vostrel.Converter("CZ", "FiLambda", "Krovak")
    x, y = converter.convert(lat, lon)
    return converter, lat, lon, np.asarray(x), np.asarray(y)


def _same(result, serial):
    assert np.array_equal(np.ma.getdata(result[0]), serial[0])
    assert np.array_equal(np.ma.getdata(result[1]), serial[1])
    assert not np.ma.getmaskarray(result[0]).any()


def test_threads_give_the_serial_results():
    # Relations of different kinds and chains at once, each thread on its own
    # converter and on a shared one.
    lat, lon = _area(20000, 2)
    jobs = [vostrel.Converter("CZ", "FiLambda", "Krovak"), vostrel.Converter("CZ", "FiLambda", "UTM33"),
            vostrel.Converter("SK", "FiLambda", "Krovak"), vostrel.Converter("CZ", "FiLambda", "Sevrinka")]
    serial = [c.convert(lat, lon) for c in jobs]
    back = vostrel.Converter("CZ", "Krovak", "FiLambda")
    serial_back = back.convert(*serial[0])
    failures = []

    def work(index: int) -> None:
        for _ in range(3):
            c = jobs[index % len(jobs)]
            got = c.convert(lat, lon)
            if not (np.array_equal(got[0], serial[index % len(jobs)][0])
                    and np.array_equal(got[1], serial[index % len(jobs)][1])):
                failures.append(c)
            got_back = back.convert(*serial[0])
            if not (np.array_equal(got_back[0], serial_back[0]) and np.array_equal(got_back[1], serial_back[1])):
                failures.append(back)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []


def test_dask_threaded_scheduler(points):
    da = pytest.importorskip("dask.array")
    import vostrel.dask

    converter, lat, lon, x, y = points
    dx, dy = vostrel.dask.convert(da.from_array(lat, chunks=N // CHUNKS), da.from_array(lon, chunks=N // CHUNKS),
                                  converter)
    assert dx.numblocks == (CHUNKS,)
    result = da.compute(dx, dy, scheduler="threads", num_workers=4)
    _same(result, (x, y))


def test_dask_two_process_cluster(points):
    da = pytest.importorskip("dask.array")
    distributed = pytest.importorskip("distributed")
    import vostrel.dask

    converter, lat, lon, x, y = points
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        dx, dy = vostrel.dask.convert(da.from_array(lat, chunks=N // CHUNKS), da.from_array(lon, chunks=N // CHUNKS),
                                      converter)
        result = client.compute([dx, dy], sync=True)
        workers = client.run(lambda: __import__("os").getpid())
    assert len(set(workers.values())) == 2
    _same(result, (x, y))


def test_dask_failures_and_text_targets():
    da = pytest.importorskip("dask.array")
    import vostrel.dask

    # Prague, a NaN, a Scottish point (outside the Krovak grid's area), Brno.
    lat = da.from_array(np.array([50.0903, np.nan, 56.79686, 49.1951]), chunks=2)
    lon = da.from_array(np.array([14.4003, 14.0, -5.0036, 16.6068]), chunks=2)
    # The converter's mode goes with it: whole units masked, or float metres with NaN.
    x, y = vostrel.dask.convert(lat, lon, vostrel.Converter("CZ", "FiLambda", "Krovak", whole=True))
    got = x.compute(scheduler="sync")
    assert x.dtype == np.int32 and isinstance(got, np.ma.MaskedArray)
    assert list(np.ma.getmaskarray(got)) == [False, True, True, False] and got[0] == 1042496
    x, y = vostrel.dask.convert(lat, lon, vostrel.Converter("CZ", "FiLambda", "Krovak"))
    got = x.compute(scheduler="sync")
    assert x.dtype == np.float64 and type(got) is np.ndarray
    assert list(np.isnan(got)) == [False, True, True, False] and np.floor(got[0] + 0.5) == 1042496 != got[0]
    # Masked chunks stay masked.
    masked_lat = da.ma.masked_array(lat, mask=np.array([False, False, False, True]))
    got = vostrel.dask.convert(masked_lat, lon, vostrel.Converter("CZ", "FiLambda", "Krovak"))[0].compute(
        scheduler="sync")
    assert list(np.ma.getmaskarray(got)) == [False, True, True, True]
    strict, _ = vostrel.dask.convert(lat, lon, vostrel.Converter("CZ", "FiLambda", "Krovak"), errors="raise")
    with pytest.raises(vostrel.ConversionError):
        strict.compute(scheduler="sync")
    to_ref = vostrel.Converter("GB", "FiLambda", "OrdSurv")
    refs = vostrel.dask.convert(lat, lon, to_ref).compute(scheduler="sync")
    assert list(refs) == list(to_ref.convert(lat.compute(), lon.compute()))
    assert refs[2].startswith("NN ") and refs[1] is None
