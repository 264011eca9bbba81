#!/usr/bin/env bash
# Builds the Debian package from the files of this checkout (those git knows and new ones it does
# not ignore) in BUILD/deb, and checks it with lintian: any error fails the build.
# usage: scripts/build-package.sh [BUILD]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case "$build" in /*) ;; *) build="$top/$build" ;; esac
out="$build/deb"
version=$(dpkg-parsechangelog -l "$top/debian/changelog" -S Version)
src="$out/corridor-$version"

rm -rf "$out"
mkdir -p "$src"
# From a git checkout, what git knows; from an unpacked tarball, everything but the build trees.
if git -C "$top" rev-parse --show-toplevel >/dev/null 2>&1; then
  (cd "$top" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$src")
else
  tar -C "$top" --exclude='./build*' --exclude=./demo-run -cf - . | tar -C "$src" -xf -
fi || { echo "build-package: could not copy the sources of $top" >&2; exit 1; }
(cd "$src" && dpkg-buildpackage -b -uc -us --no-sign -j"$(nproc)" >"$out/build.log" 2>&1) ||
  { tail -40 "$out/build.log" >&2; echo "build-package: dpkg-buildpackage failed; see $out/build.log" >&2; exit 1; }
deb=$(ls "$out"/corridor_"$version"_*.deb)
lintian --fail-on error --tag-display-limit 0 "$deb"
echo "built $deb"
