#!/usr/bin/env bash
# Builds vostrel in several ways and runs every test:
#   build/native    the native library and tests (RelWithDebInfo)
#   build/sanitize  the same with AddressSanitizer and UndefinedBehaviorSanitizer (clang)
#   build/win32     the i686 DLL and the same tests, run under Wine (and Xvfb for the dialog)
#   build/tsan      the thread tests with ThreadSanitizer (clang): sixteen threads over every
#                   conversion export, through the loaded and the linked library
#   python          the Python package's tests (pytest) against build/native
# Each part first checks its Debian packages with scripts/deps.sh (as root it
# installs them, otherwise it names them and exits 2). A failing configure,
# build or test run shows its output and names the part and the step.
# Usage: scripts/test.sh [native|sanitize|win32|tsan|python]...   (default: all five)
#   VOSTREL_NO_INSTALL=1   report missing packages without installing them
set -Eeuo pipefail
trap 'echo "scripts/test.sh: failed (status $?) at line $LINENO: $BASH_COMMAND" >&2' ERR
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(native sanitize win32 tsan python)

# require PURPOSE...: the packages of scripts/deps.sh for these purposes.
require() {
  "$root/scripts/deps.sh" "$@" || exit $?
}

# step PART WHAT COMMAND...: runs the command, and on failure names the part
# and the step (the command's own output is already above) and exits.
step() {
  local part=$1 what=$2; shift 2
  local status=0
  "$@" || status=$?
  if [ $status != 0 ]; then
    echo "scripts/test.sh: $part: $what failed (status $status): $*" >&2
    exit 1
  fi
}

# configure PART DIR CMAKE_ARGUMENTS...: the configure's output is kept in
# DIR/configure.log and shown when it fails.
configure() {
  local part=$1 dir=$2; shift 2
  mkdir -p "$dir"
  if ! cmake -S "$root" -B "$dir" -G Ninja "$@" >"$dir/configure.log" 2>&1; then
    cat "$dir/configure.log" >&2
    echo "scripts/test.sh: $part: the configure failed (its output is above and in $dir/configure.log)" >&2
    exit 1
  fi
}

# configure_and_build PART DIR CMAKE_ARGUMENTS...: configures as above, then
# builds everything; the build's output is shown.
configure_and_build() {
  local part=$1 dir=$2; shift 2
  configure "$part" "$dir" "$@"
  step "$part" "the build" cmake --build "$dir" -j "$jobs"
}

# Every selected part's packages first, so that a machine that lacks some
# hears of all of them at once rather than part after part.
purposes=(main)
for part in "${parts[@]}"; do
  case $part in
  native) purposes+=(native bench) ;;
  sanitize | tsan) purposes+=(native sanitize) ;;
  win32) purposes+=(win32) ;;
  python) purposes+=(native bench python) ;;
  esac
done
require "${purposes[@]}"

for part in "${parts[@]}"; do
  case $part in
  native)
    require main native bench
    configure_and_build native "$root/build/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVOSTREL_TESTS=ON -DVOSTREL_BENCH=ON -DVOSTREL_GDAL=ON
    # The equivalence sweeps at 10^7 points per kernel and chain, over every core.
    step native "the tests" env VOSTREL_SWEEP_POINTS=10000000 \
      ctest --test-dir "$root/build/native" --output-on-failure --no-tests=error -j "$jobs"
    # The suite again with the fast kernels off, and with every kernel run
    # and its decision thrown away (the extended path after each of them).
    for mode in exact never-decide; do
      step native "the tests with the fast path $mode" env VOSTREL_FASTPATH=$mode \
        ctest --test-dir "$root/build/native" --output-on-failure --no-tests=error -j "$jobs" -E '^fastpath_equivalence$'
    done
    ;;
  sanitize)
    require main native sanitize
    configure_and_build sanitize "$root/build/sanitize" -DCMAKE_BUILD_TYPE=Debug -DVOSTREL_SANITIZE=ON \
      -DVOSTREL_TESTS=ON -DVOSTREL_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    step sanitize "the tests" env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
      LSAN_OPTIONS=suppressions="$root/tests/lsan.supp":print_suppressions=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest --test-dir "$root/build/sanitize" --output-on-failure --no-tests=error -j "$jobs"
    ;;
  win32)
    require main win32
    configure_and_build win32 "$root/build/win32" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOSTREL_TESTS=ON \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake"
    # All Wine processes run inside one X server (the dialog tests need it).
    step win32 "the tests" xvfb-run -a -s '-screen 0 1024x768x24' bash "$root/scripts/wine-tests.sh" "$root/build/win32"
    for mode in exact never-decide; do
      step win32 "the tests with the fast path $mode" env VOSTREL_FASTPATH=$mode \
        xvfb-run -a -s '-screen 0 1024x768x24' bash "$root/scripts/wine-tests.sh" "$root/build/win32" \
        -E '^fastpath_equivalence$'
    done
    ;;
  python)
    # Debian's own interpreter: another python3 on PATH may lack Debian's packages.
    require main native bench python
    configure_and_build python "$root/build/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVOSTREL_TESTS=ON -DVOSTREL_BENCH=ON -DVOSTREL_PYTHON=ON
    step python "the tests" env VOSTREL_BUILD_DIR="$root/build/native" \
      /usr/bin/python3 -m pytest -q -p no:cacheprovider "$root/python/tests"
    ;;
  tsan)
    # Only the thread tests: the loaded library's (library) and the linked one's (threads_linked).
    require main native sanitize
    configure tsan "$root/build/tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOSTREL_TSAN=ON \
      -DVOSTREL_TESTS=ON -DVOSTREL_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
    step tsan "the build" cmake --build "$root/build/tsan" -j "$jobs" --target vostrel_dll_tests vostrel_threads_linked
    step tsan "the tests" env TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
      ctest --test-dir "$root/build/tsan" --output-on-failure --no-tests=error -R '^(library|threads_linked)$'
    ;;
  *)
    echo "scripts/test.sh: unknown part: $part (parts: native, sanitize, win32, tsan, python)" >&2
    exit 2
    ;;
  esac
done
