# vostrel.load chooses the configuration file before the library is loaded,
# once per process; each case runs in a fresh interpreter.
import os
import subprocess
import sys
import textwrap

import pytest

# A configuration of its own: one context whose Krovak relation has no datum
# change, so that its results differ from the shipped CZ chain.
CONFIG = r'''REGEDIT4

[HKEY_LOCAL_MACHINE\SOFTWARE\Trelvik\Vostrel\Data\TEST\FiLambda_Krovak]
"1"="Special,FiLambda_Krovak"

[HKEY_LOCAL_MACHINE\SOFTWARE\Trelvik\Vostrel\Data\TEST\FiLambda_WGS84]
"1"="Special,FiLambda_WGS84"
'''


@pytest.fixture()
def config(tmp_path) -> str:
    path = tmp_path / "test.reg"
    path.write_text(CONFIG)
    return str(path)


def run(script: str, **env: str) -> str:
    """Runs a script in a fresh interpreter without VOSTREL_REGISTRY; its standard output."""
    environment = {k: v for k, v in os.environ.items() if k != "VOSTREL_REGISTRY"}
    environment.update(env)
    result = subprocess.run([sys.executable, "-c", textwrap.dedent(script)], env=environment, capture_output=True,
                            text=True)
    assert result.returncode == 0, result.stderr
    return result.stdout


def test_load_chooses_the_file(config):
    out = run(f"""
        import vostrel
        vostrel.load(registry={config!r})
        vostrel.load(registry={config!r})  # the same file again: nothing to do
        print(sorted(f"{{r.context}} {{r.source}}_{{r.target}}" for r in vostrel.relations()))
        print(vostrel.configuration()[0])
        print(vostrel.Converter("TEST", "FiLambda", "Krovak", whole=True).convert(50.0903, 14.4003))
        try:
            vostrel.Converter("TEST", "FiLambda", "Krovak").inverse()
        except vostrel.RelationError as error:
            print(error)
    """)
    lines = out.splitlines()
    assert lines[3] == ("context 'TEST' holds no relation Krovak_FiLambda "
                        "(it holds: FiLambda_Krovak, FiLambda_WGS84)")
    assert lines[0] == "['TEST FiLambda_Krovak', 'TEST FiLambda_WGS84']"
    assert lines[1] == config
    assert lines[2] != "(1042496, 744252)"  # the shipped chain's result, with its datum change


def test_another_file_after_loading_is_a_clear_error(config, tmp_path):
    other = tmp_path / "other.reg"
    other.write_text("REGEDIT4\n")
    out = run(f"""
        import vostrel
        vostrel.load(registry={config!r})
        try:
            vostrel.load(registry={str(other)!r})
        except vostrel.ConfigurationError as error:
            print(error)
    """)
    assert f"has already read its configuration ({config})" in out
    assert "before the first conversion or query" in out


def test_load_after_first_use_is_a_clear_error(config):
    shipped = os.environ["VOSTREL_REGISTRY"]
    out = run(f"""
        import vostrel
        print(len(vostrel.relations("CZ")) > 0)
        try:
            vostrel.load(registry={config!r})
        except vostrel.ConfigurationError as error:
            print(error)
    """, VOSTREL_REGISTRY=shipped)
    assert out.splitlines()[0] == "True"
    assert f"has already read its configuration ({shipped})" in out


def test_a_missing_file_loads_nothing(config, tmp_path):
    out = run(f"""
        import vostrel
        try:
            vostrel.load(registry={str(tmp_path / "missing.reg")!r})
        except FileNotFoundError as error:
            print("missing")
        vostrel.load(registry={config!r})
        print(len(vostrel.relations()))
    """)
    assert out.splitlines() == ["missing", "2"]


def test_without_load_the_library_reads_vostrel_registry(config):
    out = run("""
        import vostrel
        print(len(vostrel.relations("TEST")), vostrel.configuration()[0])
    """, VOSTREL_REGISTRY=config)
    assert out.split() == ["2", config]


def test_a_pickled_converter_brings_its_file_to_another_process(config):
    out = run(f"""
        import pickle, sys, vostrel
        vostrel.load(registry={config!r})
        c = vostrel.Converter("TEST", "FiLambda", "Krovak")
        print(c.convert(50.0903, 14.4003))
        sys.stdout.write(pickle.dumps(c).hex() + "\\n")
    """)
    result, data = out.splitlines()
    other = run(f"""
        import pickle
        c = pickle.loads(bytes.fromhex({data!r}))
        print(c.convert(50.0903, 14.4003))
    """)
    assert other.strip() == result
