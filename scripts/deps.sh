#!/usr/bin/env bash
# The Debian 12 packages each job needs, in one place: scripts/run.sh,
# scripts/test.sh, scripts/fuzz.sh, scripts/package.sh and .ci/run all check
# theirs here before they build.
#
#   scripts/deps.sh PURPOSE...     check (and as root install) the packages
#   scripts/deps.sh --list PURPOSE...   print the package names, one a line
#
# The purposes:
#   main      the library and the command-line tool (scripts/run.sh)
#   native    the native tests (GoogleTest, pkg-config for the install test,
#             the NTv2 grids of proj-data for the grid family's tests, GDAL
#             and the Natural Earth files of python3-geopandas for
#             convert-file's)
#   bench     the benchmarks and their PROJ comparison (the native tests run
#             the ext_compare check that is built with them)
#   sanitize  clang with its sanitizer runtimes
#   win32     the i686 cross build and its tests under Wine and Xvfb
#             (GoogleTest from source: the host's binaries are x86-64; the
#             proj-data grids for the grid family's tests)
#   fuzz      clang with libFuzzer
#   package   the .debs (dpkg-shlibdeps, dpkg-gencontrol, lintian) and the
#             Windows zip (the cross compiler)
#   python    the Python package's tests and benchmark, on Debian's interpreter
#
# A package counts as present when what it provides is there (a command, or
# a file: a glob matches), not by dpkg's records, so that a header hidden from
# the build is reported as its package. When packages are missing:
#   - as root, `apt-get update` and `apt-get install` install them (first
#     adding the i386 architecture when an :i386 package is among them);
#   - otherwise, or when VOSTREL_NO_INSTALL=1 is set, the script prints the
#     exact commands that would install them and exits 2.
# Exit status: 0 when everything is there (afterwards), 2 when something is
# missing and was not installed, 1 when installing failed.
set -euo pipefail

# Each row: the package, then what shows it is installed. (The lists are
# read below through a name reference: purpose_packages.)
# shellcheck disable=SC2034
main_packages=(
  "cmake               cmake"
  "ninja-build         ninja"
  "g++                 g++"
  "python3             python3"
  "libcli11-dev        /usr/include/CLI/CLI.hpp"
)
# shellcheck disable=SC2034
native_packages=(
  "libgtest-dev        /usr/lib/*/cmake/GTest/GTestConfig.cmake"
  "pkg-config          pkg-config"
  "proj-data           /usr/share/proj/BETA2007.gsb"
  "libgdal-dev         /usr/lib/*/cmake/gdal/GDALConfig.cmake"
  "python3-geopandas   /usr/lib/python3/dist-packages/geopandas/datasets/naturalearth_lowres/naturalearth_lowres.shp"
)
# shellcheck disable=SC2034
bench_packages=(
  "libbenchmark-dev    /usr/include/benchmark/benchmark.h"
  "libproj-dev         /usr/include/proj.h"
  "proj-data           /usr/share/proj/proj.db"
  "proj-bin            cs2cs"
  "pkg-config          pkg-config"
)
# shellcheck disable=SC2034
sanitize_packages=(
  "clang               clang++"
  "libclang-rt-14-dev  /usr/lib/llvm-14/lib/clang/14*/lib/linux/libclang_rt.asan-x86_64.a"
)
# shellcheck disable=SC2034
win32_packages=(
  "g++-mingw-w64-i686  i686-w64-mingw32-g++-posix"
  "googletest          /usr/src/googletest/googletest/src/gtest-all.cc"
  "wine                wine"
  "wine32:i386         /usr/lib/wine/wine"
  "fonts-wine          /usr/share/wine/fonts/*.ttf"
  "xvfb                xvfb-run"
  "xauth               xauth"
  "proj-data           /usr/share/proj/BETA2007.gsb"
)
# shellcheck disable=SC2034
fuzz_packages=(
  "clang               clang++"
  "libclang-rt-14-dev  /usr/lib/llvm-14/lib/clang/14*/lib/linux/libclang_rt.fuzzer-x86_64.a"
)
# shellcheck disable=SC2034
package_packages=(
  "dpkg-dev            dpkg-shlibdeps"
  "file                file"
  "lintian             lintian"
  "g++-mingw-w64-i686  i686-w64-mingw32-g++-posix"
)

# shellcheck disable=SC2034
python_packages=(
  "python3-numpy       /usr/lib/python3/dist-packages/numpy/__init__.py"
  "python3-pytest      /usr/lib/python3/dist-packages/pytest/__init__.py"
  "python3-pyproj      /usr/lib/python3/dist-packages/pyproj/__init__.py"
  "python3-dask        /usr/lib/python3/dist-packages/dask/__init__.py"
  "python3-distributed /usr/lib/python3/dist-packages/distributed/__init__.py"
  "python3-setuptools  /usr/lib/python3/dist-packages/setuptools/__init__.py"
  "python3-venv        /usr/lib/python3.11/ensurepip/__init__.py"
  "python3-pip         /usr/lib/python3/dist-packages/pip/__init__.py"
  "python3-shapely     /usr/lib/python3/dist-packages/shapely/__init__.py"
  "python3-geopandas   /usr/lib/python3/dist-packages/geopandas/__init__.py"
)

# present PROBE: true when the command or the file (a glob) is there.
present() {
  local probe=$1
  if [[ $probe == /* ]]; then
    compgen -G "$probe" >/dev/null
  else
    command -v "$probe" >/dev/null
  fi
}

list=0
if [ "${1:-}" = --list ]; then
  list=1
  shift
fi
if [ $# -eq 0 ]; then
  echo "usage: scripts/deps.sh [--list] main|native|bench|sanitize|win32|fuzz|package|python..." >&2
  exit 2
fi

rows=()
for purpose in "$@"; do
  case $purpose in
  main | native | bench | sanitize | win32 | fuzz | package | python) ;;
  *)
    echo "scripts/deps.sh: unknown purpose: $purpose" >&2
    exit 2
    ;;
  esac
  declare -n purpose_rows="${purpose}_packages"
  rows+=("${purpose_rows[@]}")
  unset -n purpose_rows
done

packages=()
missing=()
for row in "${rows[@]}"; do
  read -r package probe <<<"$row"
  [[ " ${packages[*]} " == *" $package "* ]] && continue
  packages+=("$package")
  present "$probe" || missing+=("$package")
done

if [ $list = 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi
[ ${#missing[@]} -eq 0 ] && exit 0

# The commands that install the missing packages, as they are run.
commands=()
if [[ " ${missing[*]} " == *":i386 "* ]] && ! dpkg --print-foreign-architectures 2>/dev/null | grep -qx i386; then
  commands+=("dpkg --add-architecture i386")
fi
commands+=("apt-get update" "apt-get install -y --no-install-recommends ${missing[*]}")

if [ "$(id -u)" != 0 ] || [ "${VOSTREL_NO_INSTALL:-0}" = 1 ]; then
  if [ "$(id -u)" = 0 ]; then
    echo "Missing Debian packages (not installed: VOSTREL_NO_INSTALL=1): ${missing[*]}" >&2
  else
    echo "Missing Debian packages: ${missing[*]}" >&2
  fi
  echo "Install them with:" >&2
  for command in "${commands[@]}"; do
    if [ "$(id -u)" = 0 ]; then
      echo "  $command" >&2
    else
      echo "  sudo $command" >&2
    fi
  done
  exit 2
fi

echo "Installing the missing Debian packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
for command in "${commands[@]}"; do
  # The commands are words without quoting: splitting them is intended.
  # shellcheck disable=SC2086
  $command || {
    echo "scripts/deps.sh: '$command' failed (status $?); not installed: ${missing[*]}" >&2
    exit 1
  }
done

still=()
for row in "${rows[@]}"; do
  read -r package probe <<<"$row"
  present "$probe" || still+=("$package")
done
if [ ${#still[@]} -gt 0 ]; then
  echo "scripts/deps.sh: installed, but still not found: ${still[*]}" >&2
  exit 1
fi
