#!/usr/bin/env bash
# Soak of a cluster: three zelmora-server nodes on a private PostgreSQL and
# Redis, headless zelmora-sim --online devices playing random and private
# matches across them, one node killed with SIGKILL and started again, Redis
# restarted empty; then the checks of scripts/cluster_soak.py (the
# directory, the ledger audit, acknowledged writes, prizes, health).
#
#   scripts/cluster-soak.sh [--build DIR] [--duration S] [--clients N] [--seed N] [--out DIR]
#
# The processes run on cores $SOAK_CPUS (default 2-14) at nice $SOAK_NICE
# (default 5); the output folder (default a new one under /tmp) keeps every
# node's log, each device's report and log, the chaos log and summary.json.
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
  [ -x "$bin" ] || { echo "cluster-soak: $bin is not built" >&2; exit 2; }
done
case " ${args[*]:-} " in
  *" --out "* | *" --out="*) ;;
  *) args+=(--out "$(mktemp -d /tmp/zelmora-cluster-soak.XXXXXX)") ;;
esac
exec taskset -c "${SOAK_CPUS:-2-14}" nice -n "${SOAK_NICE:-5}" \
  python3 "$here/cluster_soak.py" --server-bin "$server_bin" --sim-bin "$sim_bin" "${args[@]}"
