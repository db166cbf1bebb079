#!/usr/bin/env bash
# The distributions of scripts/package.sh as a user gets them:
#   the .debs   libvostrel1 and libvostrel-dev alone: the ldconfig trigger,
#               tests/consumer built with pkg-config and with find_package
#               (no tool target) and run; then vostrel: its conffile, the
#               tool converting a point through the installed
#               /etc/vostrel/vostrel.reg (the same result as the build
#               tree's tool over config/vostrel.reg), the consumer again with
#               the tool's target and vostrel_CONFIG_FILE; the Python package
#               from the source tree, installed with pip into a virtual
#               environment, and then python3-vostrel, each converting
#               through the installed library; vostrel installed again over
#               an edited conffile (kept); then dpkg -r of all four
#               (every file gone, the edited conffile kept) and dpkg --purge
#               (nothing left)
#   the zip     the files of the Windows distribution in one folder, CRLF
#               line ends, the README's import command and its count of
#               exports, a DLL without debug information whose version
#               resource names the version, the maker and the licence
# Needs root and a machine without vostrel installed (it refuses otherwise
# and leaves the machine as it found it, also when a check fails). Run by
# .ci/run after scripts/package.sh.
# Usage: tests/setup/package_test.sh
set -Eeuo pipefail
trap 'echo "package_test: failed (status $?) at line $LINENO: $BASH_COMMAND" >&2' ERR
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$root/build/package

fail() {
  echo "package_test: FAILED: $*" >&2
  exit 1
}
if [ "$(id -u)" != 0 ]; then
  echo "package_test: needs root (it installs the .debs)" >&2
  exit 2
fi
packages=(libvostrel1 libvostrel-dev vostrel python3-vostrel)
# deb PACKAGE: the one .deb of PACKAGE in build/package.
deb() {
  local found=("$out/$1"_*_*.deb)
  if [ ! -f "${found[0]}" ] || [ ${#found[@]} != 1 ]; then
    fail "expected one $1_*.deb in $out (run scripts/package.sh)"
  fi
  echo "${found[0]}"
}
for package in "${packages[@]}"; do deb "$package" >/dev/null; done
debversion=$(dpkg-deb -f "$(deb vostrel)" Version)
version=${debversion%-*}
zip=$out/vostrel-$version-win32.zip
[ -f "$zip" ] || fail "no $zip (run scripts/package.sh)"
for package in "${packages[@]}"; do
  if dpkg -s "$package" >/dev/null 2>&1; then
    fail "$package is installed already: not touching this machine"
  fi
done
if [ -e /etc/vostrel ] || [ -e /usr/lib/python3/dist-packages/vostrel ]; then
  fail "/etc/vostrel or /usr/lib/python3/dist-packages/vostrel exists: not touching this machine"
fi

scratch=$(mktemp -d)
# states: each package's dpkg state and name ("ii vostrel", "rc vostrel"),
# for those dpkg knows of.
states() { { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null || true; } | awk '$1 != "un" {print $1, $2}'; }
cleanup() {
  local left
  left=$(states | awk '{print $2}')
  # The names are words.
  # shellcheck disable=SC2086
  [ -z "$left" ] || dpkg --purge $left >/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
unset VOSTREL_REGISTRY
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=/usr/lib/$multiarch

# dpkg_do ARGS...: dpkg with its output shown only when it fails.
dpkg_do() {
  dpkg "$@" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg $*"; }
  ! grep -i 'warning' "$scratch/dpkg.log" || fail "dpkg $* warned"
}
# expect_files PACKAGE PATH...: the package holds each path.
expect_files() {
  local package=$1 path
  shift
  for path in "$@"; do
    dpkg -L "$package" | grep -cx "$path" >/dev/null || fail "$package lacks $path"
  done
}
# build_consumer NAME [CMAKE ARGS...]: tests/consumer built with pkg-config
# and with find_package into $scratch/NAME-pc and $scratch/NAME-cmake.
build_consumer() {
  local name=$1
  shift
  # The flags are words to split.
  # shellcheck disable=SC2046
  cc "$root/tests/consumer/consumer.c" -o "$scratch/$name-pc" $(pkg-config --cflags --libs vostrel) -lm ||
    fail "building tests/consumer with pkg-config"
  if ! cmake -S "$root/tests/consumer" -B "$scratch/$name-cmake" -G Ninja "$@" >"$scratch/cmake.log" 2>&1 ||
    ! cmake --build "$scratch/$name-cmake" >>"$scratch/cmake.log" 2>&1; then
    cat "$scratch/cmake.log"
    fail "building tests/consumer with find_package $*"
  fi
}

# --- The library and its development files, without the tool. --------------
dpkg_do -i "$(deb libvostrel1)" "$(deb libvostrel-dev)"
expect_files libvostrel1 "$libdir/libvostrel.so.1" /usr/share/doc/libvostrel1/copyright \
  /usr/share/doc/libvostrel1/changelog.Debian.gz
expect_files libvostrel-dev /usr/include/vostrel.h "$libdir/libvostrel.so" "$libdir/pkgconfig/vostrel.pc" \
  "$libdir/cmake/vostrel/vostrelConfig.cmake" /usr/share/doc/libvostrel-dev/copyright
# (grep reads everything: with pipefail an early exit would fail the pipe.)
ldconfig -p | grep -c 'libvostrel.so.1 ' >/dev/null || fail "ldconfig does not know libvostrel.so.1 after installing"
[ "$(pkg-config --modversion vostrel)" = "$version" ] || fail "pkg-config --modversion vostrel"
[ "$(pkg-config --variable=configdir vostrel)" = /etc/vostrel ] || fail "pkg-config --variable=configdir vostrel"
build_consumer lib -DCONSUMER_WITH_TOOL=OFF
for consumer in "$scratch/lib-pc" "$scratch/lib-cmake/consumer"; do
  VOSTREL_REGISTRY=$root/config/vostrel.reg "$consumer" --convert >/dev/null || fail "$consumer --convert"
done
echo "ok: libvostrel1 and libvostrel-dev alone: tests/consumer built with pkg-config and with find_package"

# --- The tool and the configuration. ----------------------------------------
dpkg_do -i "$(deb vostrel)"
dpkg-query -W -f='${Conffiles}\n' vostrel | grep -c '^ /etc/vostrel/vostrel.reg ' >/dev/null ||
  fail "/etc/vostrel/vostrel.reg is not a conffile"
expect_files vostrel /usr/bin/vostrel /usr/share/man/man1/vostrel.1.gz /usr/share/doc/vostrel/copyright \
  /usr/share/doc/vostrel/changelog.Debian.gz /etc/vostrel/vostrel.reg
gzip -dc /usr/share/man/man1/vostrel.1.gz | grep -c '^\.TH VOSTREL 1 ' >/dev/null || fail "the manual page vostrel.1.gz"
point='50.0903 14.4003'
converted=$(echo "$point" | vostrel convert --context CZ FiLambda Krovak)
expected=$(echo "$point" | "$out/native/bin/vostrel" --registry "$root/config/vostrel.reg" convert --context CZ \
  FiLambda Krovak)
[ "$converted" = "$expected" ] || fail "vostrel convert over /etc/vostrel/vostrel.reg gives '$converted', expected '$expected'"
vostrel check | grep -c '^/etc/vostrel/vostrel.reg: .* 0 items dropped' >/dev/null || fail "vostrel check of /etc/vostrel/vostrel.reg"
echo "ok: vostrel installed; vostrel convert CZ FiLambda Krovak: $point -> $converted"
build_consumer all
for consumer in "$scratch/all-pc" "$scratch/all-cmake/consumer"; do
  "$consumer" --convert >/dev/null || fail "$consumer --convert over the installed configuration"
done
echo "ok: tests/consumer with the tool's target and vostrel_CONFIG_FILE, over /etc/vostrel/vostrel.reg"

# --- Python. -----------------------------------------------------------------
# python_converts PYTHON: the conversion of $point through the package, in whole
# metres as the tool writes it.
python_converts() {
  (cd "$scratch" && env -u VOSTREL_LIBRARY -u PYTHONPATH "$1" -c '
import vostrel
x, y = vostrel.Converter("CZ", "FiLambda", "Krovak", whole=True).convert(50.0903, 14.4003)
print(int(x), int(y))')
}
# The source tree's package installed with pip (offline, Debian's setuptools
# and NumPy) over the installed library and its configuration, nothing else set.
/usr/bin/python3 -m venv --system-site-packages "$scratch/venv" || fail "python3 -m venv"
if ! "$scratch/venv/bin/python" -m pip install --no-index --no-build-isolation "$root/python" >"$scratch/pip.log" 2>&1; then
  cat "$scratch/pip.log"
  fail "pip install ./python"
fi
from_pip=$(python_converts "$scratch/venv/bin/python") || fail "the pip-installed package over the installed library"
[ "$from_pip" = "$converted" ] || fail "the pip-installed package gives '$from_pip', the tool '$converted'"
echo "ok: pip install ./python; vostrel.Converter over the installed library: $from_pip"
dpkg_do -i "$(deb python3-vostrel)"
from_deb=$(python_converts /usr/bin/python3) || fail "python3-vostrel over the installed library"
[ "$from_deb" = "$converted" ] || fail "python3-vostrel gives '$from_deb', the tool '$converted'"
echo "ok: python3-vostrel; vostrel.Converter in /usr/bin/python3: $from_deb"

# --- Removing and purging. ---------------------------------------------------
echo "; edited by the administrator" >>/etc/vostrel/vostrel.reg
# Installing the package again (an upgrade would do the same) keeps the edits.
dpkg_do -i "$(deb vostrel)"
grep -q "edited by the administrator" /etc/vostrel/vostrel.reg || fail "installing vostrel again overwrote the edited conffile"
files=$(dpkg -L "${packages[@]}" | sort -u)
dpkg_do -r "${packages[@]}"
while IFS= read -r path; do
  case $path in
  /etc/vostrel | /etc/vostrel/vostrel.reg) ;;
  /etc | /usr | /usr/* | /.)
    # A file of the packages (directories of the system stay).
    [ -d "$path" ] && [ ! -L "$path" ] && continue
    if [ -e "$path" ] || [ -L "$path" ]; then fail "$path is left after dpkg -r"; fi
    ;;
  esac
done <<<"$files"
for dir in /usr/lib/python3/dist-packages/vostrel /usr/share/vostrel /usr/share/doc/vostrel "$libdir/cmake/vostrel"; do
  [ ! -e "$dir" ] || fail "$dir is left after dpkg -r"
done
grep -q "edited by the administrator" /etc/vostrel/vostrel.reg || fail "dpkg -r did not keep the edited conffile"
# (Only vostrel has a conffile, so only it is left to purge.)
[ "$(states)" = "rc vostrel" ] || fail "after dpkg -r: '$(states)', expected vostrel alone, its configuration left"
dpkg_do --purge vostrel
[ ! -e /etc/vostrel ] || fail "/etc/vostrel is left after dpkg --purge"
[ "$(ldconfig -p | grep -c libvostrel)" = 0 ] || fail "ldconfig still lists libvostrel after removing"
echo "ok: dpkg -r removed every file and kept the edited configuration, dpkg --purge left nothing"

# --- The Windows zip. --------------------------------------------------------
name=vostrel-$version-win32
(cd "$scratch" && cmake -E tar xf "$zip")
listing=$(cd "$scratch" && find "$name" -type f | LC_ALL=C sort | tr '\n' ' ')
want=""
for file in LICENSE.txt README.txt libvostrel.a vostrel-ostn15.reg vostrel.def vostrel.dll vostrel.h vostrel.reg; do
  want+="$name/$file "
done
[ "$listing" = "$want" ] || fail "the zip holds '$listing', expected '$want'"
for file in vostrel.reg vostrel-ostn15.reg README.txt LICENSE.txt; do
  lines=$(wc -l <"$scratch/$name/$file")
  [ "$(grep -c $'\r$' "$scratch/$name/$file")" = "$lines" ] || fail "$file has lines without CRLF"
done
tr -d '\r' <"$scratch/$name/README.txt" | grep -c '^    reg import vostrel.reg /reg:32$' >/dev/null ||
  fail "README.txt lacks 'reg import vostrel.reg /reg:32'"
exports=$(grep -cE '^[[:space:]]*[A-Za-z_][A-Za-z_0-9]*=.* @[0-9]+' "$root/resources/vostrel.def")
tr -d '\r' <"$scratch/$name/README.txt" | grep -c "DLL whose $exports exports are" >/dev/null ||
  fail "README.txt does not say 'DLL whose $exports exports are' (the rows of resources/vostrel.def)"
dll=$scratch/$name/vostrel.dll
[ "$(i686-w64-mingw32-objdump -h "$dll" | grep -c '\.debug')" = 0 ] || fail "vostrel.dll holds debug information"
resource=$(i686-w64-mingw32-windres -i "$dll" -O rc)
for pattern in '^1 VERSIONINFO' "FILEVERSION ${version//./, }, 0" '"CompanyName", "Trelvik"' \
  '"ProductName", "vostrel"' "\"FileVersion\", \"$version\"" "\"ProductVersion\", \"$version\"" \
  '"LegalCopyright", .*MIT License'; do
  grep -qE -- "$pattern" <<<"$resource" || fail "the version resource of vostrel.dll lacks $pattern"
done
echo "ok: $name.zip ($(stat -c %s "$dll") bytes of DLL, version $version)"
echo "package_test: ok"
