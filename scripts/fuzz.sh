#!/usr/bin/env bash
# Builds the libFuzzer harnesses (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a bounded time, starting from
# its seed corpus, after running the inputs that once failed
# (fuzz/regressions/<name>/). Fails when any harness finds anything (a crash,
# a sanitizer report, an input slower than 10 s, a leak); the input is left
# in fuzz/findings/<name>-... (make it a regression case: copy it to
# fuzz/regressions/<name>/ with the fix).
# A harness may have a dictionary, fuzz/<name>.dict, and libFuzzer flags of
# its own, one a line, in fuzz/<name>.options (they follow, and so override,
# the defaults below).
# Usage: scripts/fuzz.sh [seconds per harness (default 60)] [harness...]
#   FUZZ_BUILD=dir   the build directory (default build/fuzz)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build=${FUZZ_BUILD:-$root/build/fuzz}
"$root/scripts/deps.sh" main fuzz || exit $?
mkdir -p "$build"
if ! cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOSTREL_FUZZ=ON -DVOSTREL_TESTS=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >"$build/configure.log" 2>&1; then
  cat "$build/configure.log" >&2
  echo "scripts/fuzz.sh: the configure failed (its output is above and in $build/configure.log)" >&2
  exit 1
fi
if ! cmake --build "$build" -j "$(nproc)"; then
  echo "scripts/fuzz.sh: the build of the harnesses failed (its output is above)" >&2
  exit 1
fi
harnesses=("$@")
if [ ${#harnesses[@]} -eq 0 ]; then
  for f in "$build"/fuzz/fuzz_*; do harnesses+=("$(basename "$f" | sed 's/^fuzz_//')"); done
fi
mkdir -p "$root/fuzz/findings"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
status=0
for name in "${harnesses[@]}"; do
  program=$build/fuzz/fuzz_$name
  log=$(mktemp)
  regressions=$root/fuzz/regressions/$name
  if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    if ! "$program" "$regressions"/* >"$log" 2>&1; then
      echo "fuzz_$name: a regression input fails again:"
      tail -40 "$log"
      status=1
      continue
    fi
  fi
  corpus=$(mktemp -d)
  [ -d "$root/fuzz/corpus/$name" ] && cp -r "$root/fuzz/corpus/$name/." "$corpus/"
  extra=()
  [ -f "$root/fuzz/$name.dict" ] && extra+=("-dict=$root/fuzz/$name.dict")
  [ -f "$root/fuzz/$name.options" ] && mapfile -t -O ${#extra[@]} extra < "$root/fuzz/$name.options"
  echo "fuzzing $name for ${seconds}s"
  if "$program" -max_total_time="$seconds" -max_len=4096 -timeout=10 "${extra[@]}" \
    -artifact_prefix="$root/fuzz/findings/$name-" -print_final_stats=1 "$corpus" >"$log" 2>&1; then
    grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$log" | tail -2 || true
  else
    echo "fuzz_$name found something:"
    tail -60 "$log"
    status=1
  fi
  rm -rf "$corpus" "$log"
done
exit $status
