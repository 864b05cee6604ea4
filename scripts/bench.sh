#!/usr/bin/env bash
# Runs every benchmark executable of a build folder.
set -euo pipefail
build=${1:-build/release}
found=0
while IFS= read -r exe; do
  found=1
  echo "== $(basename "$exe")"
  "$exe"
done < <(find "$build/bench" -type f -executable -name '*_bench' | sort)
[ "$found" = 1 ] || { echo "bench: no benchmark built in $build" >&2; exit 1; }
