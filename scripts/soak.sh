#!/usr/bin/env bash
# Soak test: zelmora-server and many headless zelmora-sim --online devices
# playing random, private and computer matches under chaos (dropped
# connections, paused devices, one SIGKILL restart of the server, delayed
# traffic), then checks of health, stored data, the ledger of every account,
# prizes, turn gaps and memory.
#
#   scripts/soak.sh [--build DIR] [--duration S] [--clients N] [--seed N] [soak.py options]
#
# --build: the build folder holding src/server/zelmora-server and
# src/tools/zelmora-sim (default build/release). Every other option goes to
# scripts/soak.py (--help lists them). The processes run on cores
# $SOAK_CPUS (default 0-9) at nice $SOAK_NICE (default 5). The output folder
# (--out, default a new one under /tmp) keeps the chaos log, the server log
# and database, each client's report and log, and the summary.
# Exit status: 0 when every check passed.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$here/../build/release
args=()
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --build=*) build=${1#--build=}; shift ;;
    *) args+=("$1"); shift ;;
  esac
done
server_bin=${SOAK_SERVER_BIN:-$build/src/server/zelmora-server}
sim_bin=${SOAK_SIM_BIN:-$build/src/tools/zelmora-sim}
for bin in "$server_bin" "$sim_bin"; do
  [ -x "$bin" ] || { echo "soak: $bin is not built (build zelmora-server and zelmora-sim first)" >&2; exit 2; }
done
out=
for ((i = 0; i < ${#args[@]}; i++)); do
  case ${args[i]} in
    --out) out=${args[i + 1]} ;;
    --out=*) out=${args[i]#--out=} ;;
  esac
done
if [ -z "$out" ]; then
  out=$(mktemp -d /tmp/zelmora-soak.XXXXXX)
  args+=(--out "$out")
fi
exec taskset -c "${SOAK_CPUS:-0-9}" nice -n "${SOAK_NICE:-5}" \
  python3 "$here/soak.py" --server-bin "$server_bin" --sim-bin "$sim_bin" "${args[@]}"
