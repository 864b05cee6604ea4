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
. "$(dirname "${BASH_SOURCE[0]}")/soak-launch.sh"
soak_launch cluster-soak cluster_soak.py 2-14 "$@"
