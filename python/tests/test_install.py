# The package installed two ways, each used from a fresh interpreter outside
# the source tree: `cmake --install` of a build configured with
# -DVOSTREL_PYTHON=ON (the package finds the installed library by itself),
# and `pip install` of python/ into a virtual environment, offline.
import os
import re
import shutil
import subprocess
import sys

import pytest

from conftest import BUILD_DIR, CONFIG, PYTHON_DIR

SCRIPT = ("import vostrel; print(vostrel.__file__);"
          "print([round(float(v), 3) for v in vostrel.Converter('CZ', 'FiLambda', 'Krovak').convert(50.0903, 14.4003)]);"
          "print(vostrel.configuration()[1])")


def _clean_env(**extra: str) -> dict:
    env = {k: v for k, v in os.environ.items() if not k.startswith("VOSTREL_") and k != "PYTHONPATH"}
    env["VOSTREL_REGISTRY"] = CONFIG
    env.update(extra)
    return env


def test_cmake_install_puts_a_working_package_below_the_prefix(tmp_path):
    cache = os.path.join(BUILD_DIR, "CMakeCache.txt")
    if not os.path.exists(cache) or not re.search(r"^VOSTREL_PYTHON:BOOL=ON$", open(cache).read(), re.M):
        pytest.skip("the build is not configured with -DVOSTREL_PYTHON=ON")
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", str(prefix)], check=True, capture_output=True)
    site = [os.path.join(d, "vostrel") for d, _, files in os.walk(prefix) if "_install.py" in files]
    assert len(site) == 1, site
    site_dir = os.path.dirname(os.path.dirname(site[0]))
    out = subprocess.run([sys.executable, "-c", SCRIPT], env=_clean_env(PYTHONPATH=site_dir), cwd=tmp_path,
                         capture_output=True, text=True, check=True).stdout.splitlines()
    assert out[0].startswith(str(prefix))
    assert out[1] == "[1042495.911, 744252.023]"
    assert out[2].startswith(str(prefix)) and out[2].endswith("libvostrel.so.1")


def test_pip_installs_offline_into_a_virtual_environment(tmp_path):
    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)], check=True)
    source = tmp_path / "source"
    shutil.copytree(PYTHON_DIR, source, ignore=shutil.ignore_patterns("build", "*.egg-info", "__pycache__"))
    pip = subprocess.run([str(venv / "bin" / "python"), "-m", "pip", "install", "--no-index", str(source)],
                         capture_output=True, text=True)
    assert pip.returncode == 0, pip.stdout + pip.stderr
    library = os.path.join(BUILD_DIR, "libvostrel.so.1")
    out = subprocess.run([str(venv / "bin" / "python"), "-c", SCRIPT], env=_clean_env(VOSTREL_LIBRARY=library),
                         cwd=tmp_path, capture_output=True, text=True, check=True).stdout.splitlines()
    assert out[0].startswith(str(venv))
    assert out[1:] == ["[1042495.911, 744252.023]", library]
