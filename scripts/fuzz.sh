#!/usr/bin/env bash
# Builds the fuzz targets with clang/libFuzzer and runs each for the given
# number of seconds (default 30). Longer runs: scripts/fuzz.sh 3600
# "--total N" shares N seconds evenly among the targets instead, so the test
# command's stage keeps its time when a target is added.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
total=""
if [ "${1:-}" = --total ]; then
  total="${2:?--total needs the seconds}"
fi
seconds="${1:-30}"
build="${KELMARIND_FUZZ_BUILD:-$root/build-fuzz}"

cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

if [ -n "$total" ]; then
  count=0
  for target in "$build"/*_fuzz; do
    [ -f "$target" ] && [ -x "$target" ] && count=$((count + 1))
  done
  seconds=$(( total / (count > 0 ? count : 1) ))
  [ "$seconds" -ge 1 ] || seconds=1
fi

for target in "$build"/*_fuzz; do
  # The corpus folders beside the targets end in _fuzz too.
  [ -f "$target" ] && [ -x "$target" ] || continue
  name="$(basename "$target")"
  corpus="$build/corpus-$name"
  mkdir -p "$corpus"
  seeds="$root/fuzz/seeds/$name"
  echo "fuzz: $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
    "$corpus" $( [ -d "$seeds" ] && echo "$seeds" ) 2> "$build/$name.log" || {
      tail -40 "$build/$name.log"; echo "fuzz: $name FAILED"; exit 1; }
  tail -1 "$build/$name.log"
done
echo "fuzz: all targets passed"
