#!/usr/bin/env bash
# Runs every benchmark of bench/; each prints its figures as ratios against a baseline measured in
# the same run.
set -euo pipefail
build=${1:-build}
for b in "$build"/*_bench; do
  echo "== $(basename "$b")"
  "$b"
done
