#!/usr/bin/env bash
# Builds the two distributions, Release builds without debug information,
# into build/package/:
#   vostrel_<version>_amd64.deb   the native library, header, tool, man page,
#                                 pkg-config and CMake files, and
#                                 /etc/vostrel/vostrel.reg as a conffile
#                                 (CPack's DEB generator; Depends from
#                                 dpkg-shlibdeps)
#   vostrel-<version>-win32.zip   the dist/ folder of a Release cross build:
#                                 the stripped vostrel.dll with its version
#                                 resource, vostrel.h, the import library,
#                                 the .def, vostrel.reg, LICENSE.txt and
#                                 README.txt for Windows integrators
# The builds live in build/package/native and build/package/win32; each
# step's output is kept in build/package/logs/ and shown when it fails.
# Needs the packages of `scripts/deps.sh main package` (checked first).
# Test: tests/setup/package_test.sh (as root: installs and removes the .deb).
# Usage: scripts/package.sh
set -Eeuo pipefail
trap 'echo "scripts/package.sh: failed (status $?) at line $LINENO: $BASH_COMMAND" >&2' ERR
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build/package
jobs=$(nproc)

"$root/scripts/deps.sh" main package || exit $?

# step NAME COMMAND...: runs the command with its output kept in
# logs/NAME.log; on failure shows the output and says which step failed.
step() {
  local name=$1; shift
  mkdir -p "$out/logs"
  local log=$out/logs/$name.log
  echo "package: $name"
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "scripts/package.sh: the $name step failed: $*" >&2
    echo "(its output is above and in $log)" >&2
    exit 1
  fi
}

step configure-native cmake -S "$root" -B "$out/native" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX=/usr -DVOSTREL_TESTS=OFF -DVOSTREL_BENCH=OFF
step build-native cmake --build "$out/native" -j "$jobs"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/native/CMakeCache.txt")
[ -n "$version" ] || { echo "scripts/package.sh: no project version in $out/native/CMakeCache.txt" >&2; exit 1; }
deb=vostrel_${version}_$(dpkg --print-architecture).deb
rm -rf "${out:?}/cpack" "${out:?}/$deb"
step deb cpack --config "$out/native/CPackConfig.cmake" -G DEB -B "$out/cpack"
mv "$out/cpack/$deb" "$out/$deb"
rm -rf "$out/cpack"

step configure-win32 cmake -S "$root" -B "$out/win32" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DVOSTREL_TESTS=OFF
step build-win32 cmake --build "$out/win32" --target dist -j "$jobs"
name=vostrel-$version-win32
rm -rf "${out:?}/$name" "$out/$name.zip"
cp -r "$out/win32/dist" "$out/$name"
# shellcheck disable=SC2016
step zip bash -c 'cd "$1" && cmake -E tar cf "$2.zip" --format=zip "$2"' zip "$out" "$name"
rm -rf "${out:?}/$name"

echo
for file in "$deb" "$name.zip"; do
  printf '%s  %s bytes\n' "build/package/$file" "$(stat -c %s "$out/$file")"
done
