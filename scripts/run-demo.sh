#!/usr/bin/env bash
# Starts cordo as the current login on a fresh copy of the demo menu root, served by a development
# store (the helper as the user, over a root the user owns, every user's menus open to all).
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
run="$top/demo-run"
rm -rf "$run"
mkdir -p "$run"
cp -r "$top/share/demo-root" "$run/root"
chmod -R u+w "$run/root"
# A runtime folder of the demo's own: its connection folders never meet those of a real session.
mkdir -m 700 "$run/runtime"
echo "Menu root: $run/root"
export CORDO_ROOT="$run/root"
export XDG_RUNTIME_DIR="$run/runtime"
exec "$top/$build/cordo"
