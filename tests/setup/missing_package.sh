#!/usr/bin/env bash
# Required files hidden from the build: in a private mount namespace empty
# file systems are mounted over /usr/include/CLI (CLI11's headers, which the
# tool needs) and over clang's runtime directory (the sanitizers' runtimes),
# and
#   - scripts/run.sh, told not to install (VOSTREL_NO_INSTALL=1), exits 2 and
#     names libcli11-dev with the command that installs it;
#   - scripts/deps.sh run by an unprivileged user prints the sudo line and
#     exits 2;
#   - a configure without the scripts fails with CMake's message naming
#     libcli11-dev;
#   - scripts/test.sh sanitize names libclang-rt-14-dev, and so does a
#     sanitized configure without the scripts;
# and with GoogleTest hidden (its CMake package and its sources), a
# configure that requires the tests names libgtest-dev natively and
# googletest in the cross build, and one that leaves them to be found
# (VOSTREL_TESTS=AUTO) builds without them.
# Needs root (unshare -m) and the installed packages; the mount ends with
# the namespace, so nothing on the machine changes. Every command has a time
# limit. Run by .ci/run.
# Usage: tests/setup/missing_package.sh
set -Eeuo pipefail
trap 'echo "missing_package: failed (status $?) at line $LINENO: $BASH_COMMAND" >&2' ERR
root=$(cd "$(dirname "$0")/../.." && pwd)
hidden=/usr/include/CLI
runtimes=(/usr/lib/llvm-14/lib/clang/14*/lib/linux)

if [ -z "${VOSTREL_HIDDEN_NAMESPACE:-}" ]; then
  if [ "$(id -u)" != 0 ]; then
    echo "missing_package: needs root (it mounts in a private namespace)" >&2
    exit 2
  fi
  for dir in "$hidden" "${runtimes[0]}"; do
    [ -d "$dir" ] || { echo "missing_package: $dir is not there to hide (run scripts/deps.sh main sanitize)" >&2; exit 2; }
  done
  exec timeout 300 unshare -m --propagation private env VOSTREL_HIDDEN_NAMESPACE=1 bash "$0" "$@"
fi

mount -t tmpfs -o size=1m,mode=0755 vostrel-hidden "$hidden"
mount -t tmpfs -o size=1m,mode=0755 vostrel-hidden "${runtimes[0]}"
scratch=$(mktemp -d)
chmod 0755 "$scratch"
trap 'rm -rf "$scratch"' EXIT
failures=0

# expect NAME WANT_STATUS PATTERN COMMAND...: runs the command (at most
# 120 s) and checks its exit status and that its output, with its lines
# joined by blanks (CMake wraps its messages), matches PATTERN.
expect() {
  local name=$1 want=$2 pattern=$3; shift 3
  local status=0
  timeout 120 "$@" >"$scratch/out" 2>&1 || status=$?
  if [ "$status" = "$want" ] && tr -s '\n ' '  ' <"$scratch/out" | grep -cE -- "$pattern" >/dev/null; then
    echo "ok: $name (status $status)"
  else
    echo "FAILED: $name: status $status (expected $want), output (expected to match '$pattern'):"
    sed 's/^/  | /' "$scratch/out"
    failures=$((failures + 1))
  fi
}

expect "run.sh names the missing package" 2 "apt-get install .*libcli11-dev" \
  env VOSTREL_NO_INSTALL=1 VOSTREL_BUILD_DIR="$scratch/run" "$root/scripts/run.sh"
expect "an unprivileged user gets the sudo line" 2 "Install them with: +sudo apt-get update +sudo apt-get install .*libcli11-dev" \
  setpriv --reuid=65534 --regid=65534 --clear-groups "$root/scripts/deps.sh" main
expect "the configure names the missing package" 1 "CLI11 not found.*apt-get install libcli11-dev" \
  cmake -S "$root" -B "$scratch/configure" -G Ninja -DVOSTREL_TESTS=OFF -DVOSTREL_BENCH=OFF
expect "test.sh sanitize names the missing runtimes" 2 "apt-get install .*libclang-rt-14-dev" \
  env VOSTREL_NO_INSTALL=1 "$root/scripts/test.sh" sanitize
expect "a sanitized configure names the missing runtimes" 1 "apt-get install libclang-rt-14-dev" \
  cmake -S "$root" -B "$scratch/sanitize" -G Ninja -DVOSTREL_SANITIZE=ON -DVOSTREL_TESTS=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++

umount "$hidden"
for dir in /usr/lib/*/cmake/GTest /usr/src/googletest; do
  mount -t tmpfs -o size=1m,mode=0755 vostrel-hidden "$dir"
done
expect "a native configure requiring the tests names libgtest-dev" 1 "apt-get install libgtest-dev" \
  cmake -S "$root" -B "$scratch/gtest-native" -G Ninja -DVOSTREL_TESTS=ON -DVOSTREL_BENCH=OFF
expect "a cross configure requiring the tests names googletest" 1 "apt-get install googletest" \
  cmake -S "$root" -B "$scratch/gtest-win32" -G Ninja -DVOSTREL_TESTS=ON \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake"
expect "a configure finding no GoogleTest leaves the tests out" 0 "libgtest-dev; the tests are not built" \
  cmake -S "$root" -B "$scratch/gtest-auto" -G Ninja -DVOSTREL_BENCH=OFF
[ $failures = 0 ] || exit 1
echo "missing_package: ok"
