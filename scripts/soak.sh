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
. "$(dirname "${BASH_SOURCE[0]}")/soak-launch.sh"
soak_launch soak soak.py 0-9 "$@"
