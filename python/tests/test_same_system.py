# A relation from latitude/longitude to latitude/longitude (a datum shift by
# a grid) converts through its chain; a context without one copies the
# input. Runs in a fresh interpreter over a configuration of its own.
import os
import subprocess
import sys
import textwrap

import pytest

GRID = "/usr/share/proj/BETA2007.gsb"
CONFIG = rf'''REGEDIT4

[HKEY_LOCAL_MACHINE\SOFTWARE\Trelvik\Vostrel\Transformation\Grid]
"DE"="{GRID},Forward"

[HKEY_LOCAL_MACHINE\SOFTWARE\Trelvik\Vostrel\Data\T\FiLambda_FiLambda]
"1"="Grid,DE"

[HKEY_LOCAL_MACHINE\SOFTWARE\Trelvik\Vostrel\Data\U\FiLambda_WGS84]
"1"="Special,FiLambda_WGS84"
'''


@pytest.mark.skipif(not os.path.exists(GRID), reason="proj-data's BETA2007.gsb is not installed")
def test_a_same_system_relation_converts_and_none_copies(tmp_path):
    config = tmp_path / "grid.reg"
    config.write_text(CONFIG)
    environment = {k: v for k, v in os.environ.items() if k != "VOSTREL_REGISTRY"}
    script = f"""
        import vostrel
        vostrel.load(registry={str(config)!r})
        lat, lon = vostrel.Converter("T", "FiLambda", "FiLambda").convert([50.0, 60.0], [10.0, 10.0])
        print(repr(float(lat[0])), repr(float(lon[0])), bool(lat.mask[1]) if hasattr(lat, "mask") else repr(lat[1]))
        print(vostrel.Converter("U", "FiLambda", "FiLambda").convert(50.0, 10.0))
        for attempt in (lambda: vostrel.Converter("TX", "FiLambda", "FiLambda"),
                        lambda: vostrel.Converter("T", "FiLambda", "FiLambda").inverse(),
                        lambda: vostrel.Converter("T", "FiLambda", "FiLambdaDecimal").transform(
                            50.0, 10.0, direction="INVERSE")):
            try:
                attempt()
                print("converted")
            except vostrel.RelationError:
                print("refused")
    """
    result = subprocess.run([sys.executable, "-c", textwrap.dedent(script)], env=environment, capture_output=True,
                            text=True)
    assert result.returncode == 0, result.stderr
    shifted, copied, *refusals = result.stdout.splitlines()
    # A misspelt context would skip the shift; the inverse of a relation of a
    # system to itself would apply the same shift again, not undo it.
    assert refusals == ["refused"] * 3
    lat, lon, outside = shifted.split()
    # PROJ 9.1: +proj=hgridshift +grids=BETA2007.gsb at 10 E 50 N gives
    # 9.99881145557889 E 49.9988573027651 N (the C API, printed to 15 digits).
    assert abs(float(lat) - 49.9988573027651) < 1e-12
    assert abs(float(lon) - 9.99881145557889) < 1e-12
    assert outside in ("True", "nan")  # 60 N lies outside the grid
    assert copied == "(50.0, 10.0)"
