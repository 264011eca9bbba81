#!/usr/bin/env bash
# Starts cordo as the current login on a fresh copy of the demo menu root.
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
run="$top/demo-run"
rm -rf "$run"
mkdir -p "$run"
cp -r "$top/share/demo-root" "$run/root"
chmod -R u+w "$run/root"
echo "Menu root: $run/root"
export CORDO_ROOT="$run/root"
exec "$top/$build/cordo"
