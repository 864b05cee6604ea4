#!/usr/bin/env bash
# Runs every benchmark executable of a build folder, after the bench
# signature (the simulator's fixed-seed matches, pinned in
# bench/bench_signature.txt): figures are comparable only while it holds.
set -euo pipefail
build=${1:-build/release}
sim="$build/src/tools/zelmora-sim"
if [ -x "$sim" ]; then
  echo "== bench signature (pinned: $(grep -v '^#' bench/bench_signature.txt | head -n 1))"
  "$sim" --bench-signature
  echo "== zelmora-sim"
  bash "$(dirname "$0")/sim_bench.sh" "$sim" "" 1 200
fi
found=0
while IFS= read -r exe; do
  found=1
  echo "== $(basename "$exe")"
  "$exe"
done < <(find "$build/bench" -type f -executable -name '*_bench' | sort)
[ "$found" = 1 ] || { echo "bench: no benchmark built in $build" >&2; exit 1; }
