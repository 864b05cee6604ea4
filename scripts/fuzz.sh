#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a fixed number of
# runs from its seed corpus. Usage: scripts/fuzz.sh [build-dir] [runs]
# A crash stops the run and leaves the input as <build-dir>/work/<target>/crash-*.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/fuzz}
runs=${2:-20000}
targets=(match_events room_protocol backend_protocol preferences names_table bot_script)

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZELMORA_FUZZ=ON -DZELMORA_BUILD_TESTS=OFF -DZELMORA_BUILD_BENCH=OFF > /dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/%/_fuzzer}"

for t in "${targets[@]}"; do
  work="$build/work/$t"
  mkdir -p "$work/corpus"
  # The seeds stay as committed; new inputs go to the work folder.
  "$build/fuzz/${t}_fuzzer" -runs="$runs" -print_final_stats=1 -close_fd_mask=2 \
    -artifact_prefix="$work/" "$work/corpus" "fuzz/corpus/$t" > "$work/log" 2>&1 || {
    echo "fuzz: $t failed; see $work/log"
    tail -n 40 "$work/log"
    exit 1
  }
  echo "fuzz: $t $(grep -o 'stat::number_of_executed_units: [0-9]*' "$work/log" | awk '{print $2}') runs clean"
done
