#!/usr/bin/env bash
# A private Redis server on loopback, for tests and local clusters.
#
#   scripts/local-redis.sh start DIR   # prints the address, host:port
#   scripts/local-redis.sh stop DIR
#
# start: a fresh server with its data, log and pid file in DIR (anything left
# from an earlier run is stopped and removed first), listening on 127.0.0.1
# at a free port, no persistence to disk beyond DIR. The address is also
# written to DIR/address.
# stop: stops that server and removes DIR.
set -euo pipefail

action=${1:-}
dir=${2:-}
if [ -z "$action" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

if ! command -v redis-server >/dev/null || ! command -v redis-cli >/dev/null; then
  echo "local-redis: Redis is not installed (run scripts/install-deps.sh)" >&2
  exit 1
fi

stop_server() {
  if [ -f "$dir/redis.pid" ]; then
    local pid
    pid=$(cat "$dir/redis.pid")
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
      done
      kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$dir/redis.pid"
  fi
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

case "$action" in
  start)
    stop_server
    rm -rf "$dir/data" "$dir/address" "$dir/server.log"
    mkdir -p "$dir/data"
    # A port another process took between the check and the start: try again.
    for attempt in 1 2 3; do
      port=$(free_port)
      redis-server --bind 127.0.0.1 --port "$port" --protected-mode yes \
        --dir "$dir/data" --save "" --appendonly no \
        --daemonize yes --pidfile "$dir/redis.pid" --logfile "$dir/server.log" >/dev/null
      for _ in $(seq 1 50); do
        if redis-cli -h 127.0.0.1 -p "$port" ping 2>/dev/null | grep -q PONG; then
          echo "127.0.0.1:$port" >"$dir/address"
          echo "127.0.0.1:$port"
          exit 0
        fi
        sleep 0.1
      done
      stop_server
      if [ "$attempt" -eq 3 ]; then cat "$dir/server.log" >&2; exit 1; fi
    done
    ;;
  stop)
    stop_server
    rm -rf "$dir"
    ;;
  *)
    echo "usage: $0 start|stop DIR" >&2
    exit 2
    ;;
esac
