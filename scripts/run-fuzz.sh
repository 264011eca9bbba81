#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) and runs
# each for a while: every reader of outside text has one.
# usage: scripts/run-fuzz.sh [seconds per target, default 60]
set -euo pipefail
seconds=${1:-60}
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-fuzz"
cmake -S "$top" -B "$build" -DCORRIDOR_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ >/dev/null
targets=$(cd "$top/fuzz" && ls *_fuzz.cpp | sed 's/\.cpp$//')
cmake --build "$build" -j "$(nproc)" --target $targets
for t in $targets; do
  echo "== $t"
  "$build/$t" -max_total_time="$seconds" -max_len=4096 2>&1 | tail -n 1
done
