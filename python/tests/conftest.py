# Runs the package's tests from the source tree against a built native library.
#
# VOSTREL_BUILD_DIR names the CMake build (default: build/native of the tree);
# the tests load its libvostrel.so.1 and the shipped configuration
# config/vostrel.reg, unless VOSTREL_LIBRARY or VOSTREL_REGISTRY say otherwise.
import os
import sys

import pytest

PYTHON_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROOT = os.path.dirname(PYTHON_DIR)
BUILD_DIR = os.path.abspath(os.environ.get("VOSTREL_BUILD_DIR") or os.path.join(ROOT, "build", "native"))
CONFIG = os.path.join(ROOT, "config", "vostrel.reg")
TOOL = os.path.join(BUILD_DIR, "bin", "vostrel")

sys.path.insert(0, PYTHON_DIR)
os.environ.setdefault("VOSTREL_LIBRARY", os.path.join(BUILD_DIR, "libvostrel.so.1"))
os.environ.setdefault("VOSTREL_REGISTRY", CONFIG)
# Worker processes (multiprocessing, distributed) find the package the same way.
os.environ["PYTHONPATH"] = PYTHON_DIR + os.pathsep + os.environ.get("PYTHONPATH", "")


@pytest.fixture(scope="session")
def tool() -> str:
    """The command-line tool of the same build."""
    if not os.access(TOOL, os.X_OK):
        pytest.skip(f"no tool at {TOOL}")
    return TOOL
