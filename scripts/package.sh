#!/usr/bin/env bash
# Builds the distributions, Release builds without debug information, into
# build/package/:
#   the Debian packages, one per install component of CMakeLists.txt, with
#   their metadata from packaging/debian/ (a debian/ directory: control,
#   changelog, and the control files of each package):
#     libvostrel1_<v>_amd64.deb      the shared library (named after its
#                                    SONAME; an ldconfig trigger, a shlibs
#                                    file)
#     libvostrel-dev_<v>_amd64.deb   vostrel.h, the libvostrel.so link, the
#                                    pkg-config file and the CMake package
#     vostrel_<v>_amd64.deb          the tool, its man page, and
#                                    /etc/vostrel/vostrel.reg as a conffile
#     python3-vostrel_<v>_all.deb    the Python package
#   <v> being the Debian version, the project's version and the revision of
#   packaging/debian/changelog's first entry (which must name the project's
#   version). Each has its copyright file (made from LICENSE), the changelog
#   as changelog.Debian.gz, compressed man pages, binaries stripped as
#   Debian strips them, Depends from dpkg-shlibdeps and its control file
#   from dpkg-gencontrol; lintian must report no error and no warning (the
#   overrides that remain are packaging/debian/lintian-overrides, for every
#   package, and <package>.lintian-overrides, each with its reason), and no
#   installed file may lie outside the four.
#   vostrel-<version>-win32.zip   the dist/ folder of a Release cross build:
#                                 the stripped vostrel.dll with its version
#                                 resource, vostrel.h, the import library,
#                                 the .def, vostrel.reg, LICENSE.txt and
#                                 README.txt for Windows integrators
# The builds live in build/package/native and build/package/win32, the
# package trees in build/package/deb; each step's output is kept in
# build/package/logs/ and shown when it fails.
# Needs the packages of `scripts/deps.sh main package` (checked first).
# Test: tests/setup/package_test.sh (as root: installs and removes the
# packages).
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
  # (In the background, so that a function's commands run under set -e:
  # a command that is the condition of an `if` would not.)
  "$@" >"$log" 2>&1 &
  if ! wait $!; then
    cat "$log" >&2
    echo "scripts/package.sh: the $name step failed: $*" >&2
    echo "(its output is above and in $log)" >&2
    exit 1
  fi
}

# (Linked with Debian's relro and bindnow, which change how the program is
# loaded, not its code: the compile flags stay the tested ones.)
step configure-native cmake -S "$root" -B "$out/native" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX=/usr -DVOSTREL_TESTS=OFF -DVOSTREL_BENCH=OFF -DVOSTREL_PYTHON=ON \
  -DVOSTREL_PYTHON_LIBRARY=libvostrel.so.1 -DCMAKE_SHARED_LINKER_FLAGS=-Wl,-z,relro,-z,now \
  -DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,relro,-z,now
step build-native cmake --build "$out/native" -j "$jobs"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/native/CMakeCache.txt")
[ -n "$version" ] || { echo "scripts/package.sh: no project version in $out/native/CMakeCache.txt" >&2; exit 1; }

# --- The Debian packages. ----------------------------------------------------
# The packages and the install components they hold.
packages=(libvostrel1:library libvostrel-dev:development vostrel:tool python3-vostrel:python)
meta=$root/packaging/debian
debversion=$(dpkg-parsechangelog -l "$meta/changelog" -S Version)
if [ "${debversion%-*}" != "$version" ]; then
  echo "scripts/package.sh: packaging/debian/changelog's first entry is $debversion, the project is $version:" >&2
  echo "add an entry for $version-1 (dch -v $version-1, or by hand)" >&2
  exit 1
fi
work=$out/deb
rm -rf "${work:?}" "$out"/*.deb
mkdir -p "$work/debian"
cp "$meta/control" "$meta/changelog" "$work/debian/"

# Every installed file belongs to one package: the whole install and the
# components' installs hold the same files.
step install-all env DESTDIR="$work/all" cmake --install "$out/native"
for entry in "${packages[@]}"; do
  step "install-${entry%%:*}" env DESTDIR="$work/debian/${entry%%:*}" cmake --install "$out/native" \
    --component "${entry#*:}"
done
listed() { (cd "$1" && find . ! -type d | sort); }
unclaimed=$(comm -23 <(listed "$work/all") <(for entry in "${packages[@]}"; do
  listed "$work/debian/${entry%%:*}"; done | sort))
if [ -n "$unclaimed" ]; then
  echo "scripts/package.sh: installed, but in no package (give the install rule a COMPONENT):" >&2
  echo "$unclaimed" >&2
  exit 1
fi

# The library package is named after its SONAME (libvostrel.so.1: libvostrel1).
library=$(find "$work/debian/libvostrel1" -name 'libvostrel.so.*.*' -type f)
soname=$(objdump -p "$library" | sed -n 's/^ *SONAME *//p')
[ "$soname" = libvostrel.so.1 ] || {
  echo "scripts/package.sh: the library's SONAME is '$soname': rename the package libvostrel1 after it" >&2
  exit 1
}

# shellcheck disable=SC2016
{
  echo 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/'
  echo 'Upstream-Name: vostrel'
  sed -n 's/^Maintainer:/Upstream-Contact:/p' "$meta/control"
  echo
  echo 'Files: *'
  sed -n 's/^Copyright (c) /Copyright: /p' "$root/LICENSE"
  echo 'License: Expat'
  echo
  echo 'License: Expat'
  sed -n '/^Permission/,$p' "$root/LICENSE" | sed 's/^$/./; s/^/ /'
} >"$work/copyright"

# debian_tree PACKAGE: completes debian/PACKAGE as Debian policy has it and
# writes its control files.
debian_tree() {
  local package=$1 tree=$work/debian/$1
  local doc=$tree/usr/share/doc/$package
  install -d -m 755 "$doc" "$tree/DEBIAN"
  install -m 644 "$work/copyright" "$doc/copyright"
  gzip -9n <"$meta/changelog" >"$doc/changelog.Debian.gz"
  [ ! -d "$tree/usr/share/man" ] || find "$tree/usr/share/man" -type f -name '*.[1-9]' -exec gzip -9n {} +
  install -d -m 755 "$tree/usr/share/lintian/overrides"
  {
    cat "$meta/lintian-overrides"
    [ ! -f "$meta/$package.lintian-overrides" ] || cat "$meta/$package.lintian-overrides"
  } >"$tree/usr/share/lintian/overrides/$package"
  # Stripped as dh_strip strips: the symbol tables of shared libraries but
  # their dynamic ones, and the .comment and .note sections.
  local elves=() file
  while IFS= read -r -d '' file; do
    case $(file -b "$file") in
    ELF*shared\ object*) strip --remove-section=.comment --remove-section=.note --strip-unneeded "$file" ;;
    ELF*executable*) strip --remove-section=.comment --remove-section=.note "$file" ;;
    *) continue ;;
    esac
    elves+=("$file")
  done < <(find "$tree" -type f -print0)
  for file in conffiles triggers postinst prerm postrm; do
    [ ! -f "$meta/$package.$file" ] || install -m 644 "$meta/$package.$file" "$tree/DEBIAN/$file"
  done
  if [ "$package" = libvostrel1 ]; then
    echo "libvostrel 1 libvostrel1 (>= $version)" >"$tree/DEBIAN/shlibs"
  fi
  (cd "$tree" && find . -type f ! -path './DEBIAN/*' -printf '%P\0' | sort -z | xargs -0 -r md5sum) \
    >"$tree/DEBIAN/md5sums"
  : >"$work/debian/$package.substvars"
  if [ ${#elves[@]} -gt 0 ]; then
    (cd "$work" && dpkg-shlibdeps -T"debian/$package.substvars" "${elves[@]}")
  fi
  (cd "$work" && dpkg-gencontrol -p"$package" -P"$tree" -T"debian/$package.substvars")
  find "$tree" -type d -exec chmod 755 {} +
  find "$tree/DEBIAN" -type f -exec chmod 644 {} +
  find "$tree/DEBIAN" -type f \( -name postinst -o -name prerm -o -name postrm \) -exec chmod 755 {} +
}
for entry in "${packages[@]}"; do
  package=${entry%%:*}
  step "debian-$package" debian_tree "$package"
  step "deb-$package" dpkg-deb --root-owner-group -Zxz --build "$work/debian/$package" "$out"
done
debs=()
for entry in "${packages[@]}"; do
  debs+=("$(find "$out" -maxdepth 1 -name "${entry%%:*}_${debversion}_*.deb")")
done
step lintian lintian --fail-on error,warning --display-info "${debs[@]}"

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
for file in "${debs[@]}" "$out/$name.zip"; do
  printf '%s  %s bytes\n' "build/package/${file##*/}" "$(stat -c %s "$file")"
done
