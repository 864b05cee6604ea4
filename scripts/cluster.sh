#!/usr/bin/env bash
# A cluster on this machine: a private PostgreSQL and Redis on loopback, with
# their data in a folder of its own, and N zelmora-server nodes on them.
#
#   scripts/cluster.sh [NODES] [DIR]     # defaults: 3 nodes, build/cluster
#
# Installs what it needs (scripts/install-deps.sh), builds zelmora-server
# when the release build has none, prints each node's address and log, and
# stops everything it started on Ctrl-C (or once every node has exited). The nodes
# share one signing key (DIR/signing.key) and serve the local social
# network. Point a client or zelmora-sim at any node:
#   build/release/src/tools/zelmora-sim --online --server ws://127.0.0.1:PORT
# Drain a node with `kill -USR1 PID`: it takes no new rooms and exits once
# its matches have ended.
set -euo pipefail

nodes=${1:-3}
dir=${2:-build/cluster}
root=$(cd "$(dirname "$0")/.." && pwd)
case $nodes in '' | *[!0-9]*) echo "usage: $0 [NODES] [DIR]" >&2; exit 2 ;; esac
[ "$nodes" -ge 1 ] || { echo "cluster: at least one node" >&2; exit 2; }
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

bash "$root/scripts/install-deps.sh"
server="$root/build/release/src/server/zelmora-server"
if [ ! -x "$server" ]; then
  echo "cluster: building zelmora-server"
  (cd "$root" && cmake --preset release >/dev/null &&
    cmake --build build/release --target zelmora-server -j "${JOBS:-4}")
fi

pids=()
names=()
stop_all() {
  trap - INT TERM EXIT
  echo
  echo "cluster: stopping"
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  "$root/scripts/local-redis.sh" stop "$dir/redis" || true
  "$root/scripts/local-postgres.sh" stop "$dir/postgres" || true
  exit 0
}
trap stop_all INT TERM EXIT

conninfo=$("$root/scripts/local-postgres.sh" start "$dir/postgres")
redis=$("$root/scripts/local-redis.sh" start "$dir/redis")
echo "cluster: PostgreSQL at \"$conninfo\""
echo "cluster: Redis at $redis"

if [ ! -s "$dir/signing.key" ]; then
  (umask 077 && head -c 32 /dev/urandom | base64 >"$dir/signing.key")
fi
chmod 600 "$dir/signing.key"
(umask 077 && printf '{"signing_key_file": "%s"}\n' "$dir/signing.key" >"$dir/node.json")

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
for i in $(seq 1 "$nodes"); do
  port=$(free_port)
  "$server" --cluster --node-id "node$i" --listen "127.0.0.1:$port" --redis "$redis" \
    --store postgres --pg "$conninfo" --config "$dir/node.json" --local-social \
    >"$dir/node$i.log" 2>&1 &
  pids+=($!)
  names+=("node$i ws://127.0.0.1:$port (pid $!, log $dir/node$i.log)")
  for _ in $(seq 100); do
    curl -sf "http://127.0.0.1:$port/healthz" >/dev/null 2>&1 && break
    kill -0 "${pids[-1]}" 2>/dev/null || { tail -5 "$dir/node$i.log" >&2; exit 1; }
    sleep 0.1
  done
done
for line in "${names[@]}"; do echo "cluster: $line"; done
echo "cluster: Ctrl-C stops it all"
# Until Ctrl-C or the last node exits; a node that exits (drained, or
# failed: see its log) is reported.
running=("${!pids[@]}")
while [ ${#running[@]} -gt 0 ]; do
  sleep 1
  still=()
  for i in "${running[@]}"; do
    if kill -0 "${pids[$i]}" 2>/dev/null; then
      still+=("$i")
    else
      echo "cluster: node$((i + 1)) exited"
    fi
  done
  running=("${still[@]}")
done
