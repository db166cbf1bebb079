# Installs the vostrel package: pure Python over the native library, which is
# installed apart (cmake --install). Debian's setuptools suffice, offline:
#   pip install ./python          (in a virtual environment, or --break-system-packages)
import os

from setuptools import setup

HERE = os.path.dirname(os.path.abspath(__file__))

setup(
    name="vostrel",
    version="1.0.0",
    description="Coordinate conversion along vostrel's relation chains, on NumPy and Dask arrays",
    long_description=open(os.path.join(HERE, "README.md"), encoding="utf-8").read(),
    long_description_content_type="text/markdown",
    license="Proprietary",
    packages=["vostrel"],
    package_data={"vostrel": ["py.typed"]},
    python_requires=">=3.9",
    install_requires=["numpy"],
    extras_require={"dask": ["dask[array]", "distributed"]},
)
