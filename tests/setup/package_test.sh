#!/usr/bin/env bash
# The distributions of scripts/package.sh as a user gets them:
#   the .deb    installed with dpkg -i; its conffile, the tool converting a
#               point through the installed /etc/vostrel/vostrel.reg (the
#               same result as the build tree's tool over config/vostrel.reg),
#               tests/consumer built against it with pkg-config and with
#               find_package and run over the default configuration, the
#               Python package installed with pip into a virtual environment
#               and converting through the installed library; then dpkg -r (programs gone, the edited conffile kept) and
#               dpkg --purge (nothing left)
#   the zip     the files of the Windows distribution in one folder, CRLF
#               line ends, the README's import command, a DLL without debug
#               information whose version resource names the version, the
#               maker and the licence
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
  echo "package_test: needs root (it installs the .deb)" >&2
  exit 2
fi
debs=("$out"/vostrel_*_"$(dpkg --print-architecture)".deb)
if [ ! -f "${debs[0]}" ] || [ ${#debs[@]} != 1 ]; then
  fail "expected one .deb in $out (run scripts/package.sh)"
fi
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
zip=$out/vostrel-$version-win32.zip
[ -f "$zip" ] || fail "no $zip (run scripts/package.sh)"
if dpkg -s vostrel >/dev/null 2>&1 || [ -e /etc/vostrel ]; then
  fail "vostrel is installed already (or /etc/vostrel exists): not touching this machine"
fi

scratch=$(mktemp -d)
cleanup() {
  dpkg -s vostrel >/dev/null 2>&1 && dpkg --purge vostrel >/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
unset VOSTREL_REGISTRY

# --- The .deb. ---------------------------------------------------------------
dpkg -i "$deb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -i $deb"; }
dpkg-query -W -f='${Conffiles}\n' vostrel | grep -c '^ /etc/vostrel/vostrel.reg ' >/dev/null ||
  fail "/etc/vostrel/vostrel.reg is not a conffile"
for path in /usr/bin/vostrel /usr/include/vostrel.h /usr/share/man/man1/vostrel.1 /usr/share/doc/vostrel/copyright \
  /usr/lib/x86_64-linux-gnu/libvostrel.so.1 /usr/lib/x86_64-linux-gnu/pkgconfig/vostrel.pc \
  /usr/lib/x86_64-linux-gnu/cmake/vostrel/vostrelConfig.cmake /etc/vostrel/vostrel.reg; do
  dpkg -L vostrel | grep -cx "$path" >/dev/null || fail "the package lacks $path"
done
# (grep reads everything: with pipefail an early exit would fail the pipe.)
ldconfig -p | grep -c 'libvostrel.so.1 ' >/dev/null || fail "ldconfig does not know libvostrel.so.1 after installing"

point='50.0903 14.4003'
converted=$(echo "$point" | vostrel convert --context CZ FiLambda Krovak)
expected=$(echo "$point" | "$out/native/bin/vostrel" --registry "$root/config/vostrel.reg" convert --context CZ \
  FiLambda Krovak)
[ "$converted" = "$expected" ] || fail "vostrel convert over /etc/vostrel/vostrel.reg gives '$converted', expected '$expected'"
vostrel check | grep -c '^/etc/vostrel/vostrel.reg: .* 0 items dropped' >/dev/null || fail "vostrel check of /etc/vostrel/vostrel.reg"
echo "ok: installed; vostrel convert CZ FiLambda Krovak: $point -> $converted"

[ "$(pkg-config --modversion vostrel)" = "$version" ] || fail "pkg-config --modversion vostrel"
[ "$(pkg-config --variable=configdir vostrel)" = /etc/vostrel ] || fail "pkg-config --variable=configdir vostrel"
# The flags are words to split.
# shellcheck disable=SC2046
cc "$root/tests/consumer/consumer.c" -o "$scratch/consumer-pc" $(pkg-config --cflags --libs vostrel) -lm ||
  fail "building tests/consumer with pkg-config"
"$scratch/consumer-pc" --convert || fail "the consumer built with pkg-config"
if ! cmake -S "$root/tests/consumer" -B "$scratch/consumer-cmake" -G Ninja >"$scratch/cmake.log" 2>&1 ||
  ! cmake --build "$scratch/consumer-cmake" >>"$scratch/cmake.log" 2>&1; then
  cat "$scratch/cmake.log"
  fail "building tests/consumer with find_package"
fi
"$scratch/consumer-cmake/consumer" --convert || fail "the consumer built with find_package"
echo "ok: tests/consumer built with pkg-config and with find_package"

# The Python package installed with pip (offline, Debian's setuptools and
# NumPy) over the installed library and its configuration, nothing else set.
/usr/bin/python3 -m venv --system-site-packages "$scratch/venv" || fail "python3 -m venv"
if ! "$scratch/venv/bin/python" -m pip install --no-index --no-build-isolation "$root/python" >"$scratch/pip.log" 2>&1; then
  cat "$scratch/pip.log"
  fail "pip install ./python"
fi
from_python=$(cd "$scratch" && env -u VOSTREL_LIBRARY -u PYTHONPATH "$scratch/venv/bin/python" -c '
import vostrel
x, y = vostrel.Converter("CZ", "FiLambda", "Krovak").convert(50.0903, 14.4003)
print(int(x), int(y))') || fail "the Python package over the installed library"
[ "$from_python" = "$converted" ] || fail "the Python package gives '$from_python', the tool '$converted'"
echo "ok: pip install ./python; vostrel.Converter over the installed library: $from_python"

echo "; edited by the administrator" >>/etc/vostrel/vostrel.reg
dpkg -r vostrel >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg -r vostrel"; }
for path in /usr/bin/vostrel /usr/include/vostrel.h /usr/lib/x86_64-linux-gnu/libvostrel.so.1 /usr/share/vostrel; do
  [ ! -e "$path" ] || fail "$path is left after dpkg -r"
done
grep -q "edited by the administrator" /etc/vostrel/vostrel.reg || fail "dpkg -r did not keep the edited conffile"
dpkg --purge vostrel >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg --purge vostrel"; }
[ ! -e /etc/vostrel ] || fail "/etc/vostrel is left after dpkg --purge"
[ "$(ldconfig -p | grep -c libvostrel)" = 0 ] || fail "ldconfig still lists libvostrel after removing"
echo "ok: dpkg -r kept the edited configuration, dpkg --purge left nothing"

# --- The Windows zip. --------------------------------------------------------
name=vostrel-$version-win32
(cd "$scratch" && cmake -E tar xf "$zip")
listing=$(cd "$scratch" && find "$name" -type f | sort | tr '\n' ' ')
want=""
for file in LICENSE.txt README.txt libvostrel.a vostrel.def vostrel.dll vostrel.h vostrel.reg; do
  want+="$name/$file "
done
[ "$listing" = "$want" ] || fail "the zip holds '$listing', expected '$want'"
for file in vostrel.reg README.txt LICENSE.txt; do
  lines=$(wc -l <"$scratch/$name/$file")
  [ "$(grep -c $'\r$' "$scratch/$name/$file")" = "$lines" ] || fail "$file has lines without CRLF"
done
tr -d '\r' <"$scratch/$name/README.txt" | grep -c '^    reg import vostrel.reg /reg:32$' >/dev/null ||
  fail "README.txt lacks 'reg import vostrel.reg /reg:32'"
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
