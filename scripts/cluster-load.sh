#!/usr/bin/env bash
# Load against a cluster on this machine: a private PostgreSQL and Redis,
# NODES zelmora-server nodes (one core and one network thread each) and two
# zelmora-load processes per node, a turn every 2 s per room.
#
#   scripts/cluster-load.sh BUILD NODES CLIENTS_PER_NODE [DIR]
#
# BUILD holds src/server/zelmora-server and bench/load/zelmora-load. Each
# node's two load processes open CLIENTS_PER_NODE clients between them.
# Environment:
#   SPREAD=1     the seats of a room log in on different nodes and follow the
#                redirect to the node that made the room (default: each load
#                process keeps to its own node)
#   REFEREED=1   refereed matches instead of the plain turn relay
#   DURATION, WARMUP   seconds measured and played before (20, 10)
#   CONNECT_RATE new connections per second of each load process (1000)
#   NODE_CORES   first core of the nodes (2); the load takes the cores after
#                them up to 14
# Prints each load process's report, each node's descriptor line, and the
# rooms in the shared directory; stops everything it started at the end.
set -euo pipefail

build=${1:?usage: $0 BUILD NODES CLIENTS_PER_NODE [DIR]}
nodes=${2:?nodes}
per_node=${3:?clients per node}
dir=${4:-/tmp/zelmora-cluster-load}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$build" && pwd)
server="$build/src/server/zelmora-server"
load="$build/bench/load/zelmora-load"
first_core=${NODE_CORES:-2}
last_core=14
duration=${DURATION:-20}
warmup=${WARMUP:-10}
refereed=false
[ "${REFEREED:-0}" = 1 ] && refereed=true
rm -rf "$dir"
mkdir -p "$dir"

pids=()
stop_all() {
  trap - INT TERM EXIT
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  "$root/scripts/local-redis.sh" stop "$dir/redis" >/dev/null 2>&1 || true
  "$root/scripts/local-postgres.sh" stop "$dir/postgres" >/dev/null 2>&1 || true
}
trap stop_all INT TERM EXIT

conninfo=$("$root/scripts/local-postgres.sh" start "$dir/postgres")
redis=$("$root/scripts/local-redis.sh" start "$dir/redis")
(umask 077 && head -c 32 /dev/urandom | base64 >"$dir/key")
# Every load client comes from 64 loopback addresses, and joins that come
# before the room's record reached the node count as code guesses: the
# budgets per address and account are lifted.
lifted='{"per_second": 1000000, "burst": 1000000}'
(umask 077 && printf '{"signing_key_file": "%s", "log_level": "warning",
  "max_connections_per_address": 50000,
  "code_guess_per_address": %s, "code_guess_per_account": %s,
  "room_create_per_address": %s, "room_create_per_account": %s}\n' \
  "$dir/key" "$lifted" "$lifted" "$lifted" "$lifted" \
  >"$dir/node.json")

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
declare -a port node_pid
for i in $(seq 1 "$nodes"); do
  port[$i]=$(free_port)
  taskset -c $((first_core + i - 1)) "$server" --cluster --node-id "n$i" \
    --listen "127.0.0.1:${port[$i]}" --redis "$redis" --store postgres --pg "$conninfo" \
    --config "$dir/node.json" --threads 1 >"$dir/n$i.log" 2>&1 &
  node_pid[$i]=$!
  pids+=($!)
done
for i in $(seq 1 "$nodes"); do
  for _ in $(seq 100); do
    curl -sf "http://127.0.0.1:${port[$i]}/healthz" >/dev/null 2>&1 && break
    sleep 0.1
  done
done
servers=$(for i in $(seq 1 "$nodes"); do printf 'ws://127.0.0.1:%s,' "${port[$i]}"; done)
servers=${servers%,}

load_first=$((first_core + nodes))
load_cores=$((last_core - load_first + 1))
[ "$load_cores" -ge 2 ] || { echo "cluster-load: no cores left for the load" >&2; exit 1; }
loads=()
k=0
for i in $(seq 1 "$nodes"); do
  for h in 0 1; do
    cores="$((load_first + k % load_cores)),$((load_first + (k + 1) % load_cores))"
    target="ws://127.0.0.1:${port[$i]}"
    [ "${SPREAD:-0}" = 1 ] && target=$servers
    taskset -c "$cores" "$load" --server "$target" --clients $((per_node / 2)) \
      --duration "$duration" --warmup "$warmup" --threads 2 --connect-rate "${CONNECT_RATE:-1000}" \
      --source-addresses 64 --signing-key-file "$dir/key" --server-pid "${node_pid[$i]}" \
      --refereed "$refereed" --offset $((i * 10000000 + h * 1000000)) >"$dir/load$i$h.out" \
      2>"$dir/load$i$h.err" &
    loads+=($!)
    k=$((k + 2))
  done
done
# The shared directory while the load runs.
sleep $((per_node / 2 / ${CONNECT_RATE:-1000} + warmup + duration / 2))
rooms=$(redis-cli -p "${redis#*:}" ZCARD zelmora:rooms)
for p in "${loads[@]}"; do wait "$p" || true; done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "rooms in the directory (during the run): $rooms"
for i in $(seq 1 "$nodes"); do
  echo "== node n$i: $(grep -ho 'event=[a-z_]*descriptors[^"]*\|event=max_connections_lowered[^"]*' \
    "$dir/n$i.log" | head -1)"
  for h in 0 1; do
    grep -v '^descriptors' "$dir/load$i$h.out" | sed 's/^/   /'
    head -3 "$dir/load$i$h.err" | sed 's/^/   ! /'
  done
done
