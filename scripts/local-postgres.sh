#!/usr/bin/env bash
# A private PostgreSQL server on loopback, for tests and local clusters.
#
#   scripts/local-postgres.sh start DIR   # prints the connection string
#   scripts/local-postgres.sh stop DIR
#
# start: a fresh cluster in DIR/data (anything left from an earlier run is
# stopped and removed first), listening on 127.0.0.1 at a free port with its
# socket in DIR/run, one database "zelmora" and trust for loopback only. The
# connection string is also written to DIR/conninfo. initdb refuses root, so
# as root the server runs as the "postgres" user.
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

bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
  echo "local-postgres: PostgreSQL is not installed (run scripts/install-deps.sh)" >&2
  exit 1
fi

as_owner=()
if [ "$(id -u)" -eq 0 ]; then as_owner=(runuser -u postgres --); fi

stop_server() {
  if [ -f "$dir/data/postmaster.pid" ]; then
    "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w -t 30 stop >/dev/null 2>&1 ||
      "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

case "$action" in
  start)
    stop_server
    rm -rf "$dir/data" "$dir/run" "$dir/conninfo" "$dir/server.log"
    mkdir -p "$dir/data" "$dir/run"
    if [ ${#as_owner[@]} -gt 0 ]; then chown -R postgres: "$dir"; fi
    "${as_owner[@]}" "$bin/initdb" -D "$dir/data" -U zelmora --auth=trust -E UTF8 \
      --no-sync --no-instructions >"$dir/initdb.log" 2>&1 ||
      { cat "$dir/initdb.log" >&2; exit 1; }
    # A port another process took between the check and the start: try again.
    for attempt in 1 2 3; do
      port=$(free_port)
      if "${as_owner[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
        -o "-c listen_addresses=127.0.0.1 -p $port -k $dir/run" start >/dev/null; then
        break
      fi
      if [ "$attempt" -eq 3 ]; then cat "$dir/server.log" >&2; exit 1; fi
    done
    "${as_owner[@]}" "$bin/psql" -qAt -h 127.0.0.1 -p "$port" -U zelmora -d postgres \
      -c "CREATE DATABASE zelmora" >/dev/null
    conninfo="host=127.0.0.1 port=$port user=zelmora dbname=zelmora connect_timeout=5"
    echo "$conninfo" >"$dir/conninfo"
    echo "$conninfo"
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
