#!/usr/bin/env bash
# Matches per second of zelmora-sim on one core: 4-seat Classic
# pass-and-play, computer matches and online matches of four devices on the
# in-process services, at the default frame (0.1 s) and at 1/30 s. With a
# second simulator (the build to compare with), the two take turns run by
# run on the same core, and each line also gives the ratio of the medians
# (a type the other build does not know gives "n/a").
#
#   scripts/sim_bench.sh SIM [BASE_SIM] [RUNS] [GAMES] [CORE]
set -euo pipefail
sim=$1
base=${2:-}
runs=${3:-3}
games=${4:-300}
core=${5:-$(($(nproc) - 1))}

rate() {  # simulator, options...: one run's matches per second
  local exe=$1
  shift
  taskset -c "$core" "$exe" --games "$games" --players 4 --jobs 1 "$@" 2>&1 >/dev/null |
    sed -n 's/^matches per second: \([0-9.]*\).*/\1/p'
}
stats() {  # values...: "min / median / max"
  printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {printf "%.1f / %.1f / %.1f", v[1], v[int((NR+1)/2)], v[NR]}'
}
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}'; }

printf '%-34s %s\n' "zelmora-sim, one core, $games games" "matches/s min / median / max"
for type in pass-play vs-computer online; do
  for frame in 0.1 0.0333333333333333; do
    new=() old=()
    for ((i = 0; i < runs; ++i)); do
      new+=("$(rate "$sim" --type "$type" --frame "$frame")")
      if [ -n "$base" ]; then
        value=$(rate "$base" --type "$type" --frame "$frame" || true)
        [ -n "$value" ] && old+=("$value")
      fi
    done
    label="$type, frame $(printf '%.4g' "$frame") s"
    if [ -n "$base" ] && [ "${#old[@]}" = 0 ]; then
      printf '%-34s %s   before: n/a\n' "$label" "$(stats "${new[@]}")"
    elif [ -n "$base" ]; then
      printf '%-34s %s   before: %s   ratio %s\n' "$label" "$(stats "${new[@]}")" \
        "$(stats "${old[@]}")" "$(ratio "$(median "${new[@]}")" "$(median "${old[@]}")")"
    else
      printf '%-34s %s\n' "$label" "$(stats "${new[@]}")"
    fi
  done
done
