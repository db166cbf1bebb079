#!/usr/bin/env bash
# The main job: builds the native library and the command-line tool in
# build/native, then converts a few well-known points with the shipped
# default configuration (config/vostrel.reg) and prints the results.
# It needs only the packages of `scripts/deps.sh main` (checked first: as
# root it installs them, otherwise it names them and exits 2); the tests and
# benchmarks are left out of its configure.
# Usage: scripts/run.sh   (VOSTREL_BUILD_DIR=dir builds elsewhere;
#                          VOSTREL_NO_INSTALL=1 reports missing packages only)
set -Eeuo pipefail
trap 'echo "scripts/run.sh: failed (status $?) at line $LINENO: $BASH_COMMAND" >&2' ERR
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VOSTREL_BUILD_DIR:-$root/build/native}

"$root/scripts/deps.sh" main || exit $?

# step NAME COMMAND...: runs the command with its output kept in
# $build/NAME.log; on failure shows the output and says which step failed.
step() {
  local name=$1; shift
  mkdir -p "$build"
  local log=$build/$name.log
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "scripts/run.sh: the $name step failed: $*" >&2
    echo "(its output is above and in $log)" >&2
    exit 1
  fi
}
step configure cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVOSTREL_TESTS=OFF -DVOSTREL_BENCH=OFF
step build cmake --build "$build" --target vostrel vostrel_tool -j "$(nproc)"
tool=("$build/bin/vostrel" --registry "$root/config/vostrel.reg")

# show CONTEXT FROM TO [OPTION] -- "name|point" ...: converts the points and
# prints each name, its input and its result.
show() {
  local context=$1 from=$2 to=$3; shift 3
  local options=()
  while [ "$1" != "--" ]; do options+=("$1"); shift; done
  shift
  printf '\n%s: %s -> %s %s\n' "$context" "$from" "$to" "${options[*]:-}"
  local names=() points=()
  for entry in "$@"; do names+=("${entry%%|*}"); points+=("${entry#*|}"); done
  local results
  results=$(printf '%s\n' "${points[@]}" | "${tool[@]}" convert --context "$context" "$from" "$to" "${options[@]}")
  local i=0
  while IFS= read -r result; do
    printf '  %-20s %-24s %s\n' "${names[$i]}" "${points[$i]}" "$result"
    i=$((i + 1))
  done <<<"$results"
}

echo "vostrel: well-known points through config/vostrel.reg (latitude/longitude on ETRS89)"
show CZ FiLambda Krovak -- "Prague Castle|50.0903 14.4003" "Snezka|50.7360 15.7400"
show CZ FiLambda Sevrinka -- "Prague Castle|50.0903 14.4003" "Snezka|50.7360 15.7400"
show CZ FiLambda WGS84 -- "Prague Castle|50.0903 14.4003"
show CZ Krovak FiLambda --labelled -- "Prague Castle|1042496 744252"
show SK FiLambda Krovak -- "Bratislava Castle|48.1423 17.1000"
# The historical Krovak series, for comparison (README, "Accuracy").
show CZHIST FiLambda Krovak -- "Prague Castle|50.0903 14.4003" "Snezka|50.7360 15.7400"
show GB FiLambda OrdSurv -- "Greenwich|51.4778 -0.0015" "Ben Nevis|56.796891 -5.003675"
show GB OrdSurv FiLambda --decimal -- "Ben Nevis trig point|NN 16667 71283"
show GB NatGrid FiLambda -- "Greenwich|538880 177330"

printf '\nThe configuration, as the library loads it:\n  '
"$build/bin/vostrel" check "$root/config/vostrel.reg"
