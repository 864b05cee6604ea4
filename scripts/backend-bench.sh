#!/usr/bin/env bash
# Durable player-data updates and logins per second, for one or two server
# builds in the same run (docs/PERFORMANCE.md):
#
#   scripts/backend-bench.sh BUILD [BASE_SERVER] [ROUNDS]
#   MODES="updates" STORES="postgres" scripts/backend-bench.sh ...   # a part only
#
# BUILD is a build folder holding zelmora-server and zelmora-backend-load;
# BASE_SERVER another zelmora-server (the starting commit's) measured in
# turns with it. Each server runs on cores 0-1 (taskset), the load on 4-11,
# PostgreSQL (when installed) on 12-13, each with its data in a fresh
# folder under /tmp that is removed afterwards. The budgets are lifted so
# that they do not measure themselves.
set -euo pipefail
build=${1:?usage: $0 BUILD [BASE_SERVER] [ROUNDS]}
base=${2:-}
rounds=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
load="$build/bench/backend/zelmora-backend-load"
work=$(mktemp -d /tmp/zelmora-backend-bench-XXXXXX)
# PostgreSQL runs as its own user (as root) and must reach its folder.
chmod 755 "$work"
pg_started=""
cleanup() {
  [ -n "$pg_started" ] && taskset -c 12-13 "$here/local-postgres.sh" stop "$work/pg" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
lift='{"per_second": 1000000, "burst": 1000000}'
cat > "$work/bench.json" <<JSON
{"http_rate_per_connection": $lift, "http_rate_per_account": $lift,
 "account_creation_per_address": $lift, "login_per_address": $lift,
 "login_per_account": $lift, "log_level": "warning", "pg_pool_size": 16}
JSON
head -c 32 /dev/urandom > "$work/pg.key"
chmod 600 "$work/pg.key"
sed 's|^{|{"signing_key_file": "'"$work/pg.key"'", |' "$work/bench.json" > "$work/bench-pg.json"
conninfo=""
if ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1; then
  conninfo=$(taskset -c 12-13 "$here/local-postgres.sh" start "$work/pg" | tail -n 1)
  pg_started=1
  # The starting commit refuses a newer schema: each build its own database.
  psql=$(ls /usr/lib/postgresql/*/bin/psql | sort -V | tail -n 1)
  "$psql" -qAt "$conninfo" -c "CREATE DATABASE zelmora_base" >/dev/null
fi

# run NAME SERVER STORE MODE: one measurement (SQLite: on a fresh file).
run() {
  local name=$1 server=$2 store=$3 mode=$4 port=7399
  local pg=$conninfo
  [ "$name" = base ] && pg=${conninfo/dbname=zelmora/dbname=zelmora_base}
  local args=(--listen 127.0.0.1:$port --threads 2)
  if [ "$store" = sqlite ]; then
    rm -f "$work"/s.db*
    args+=(--config "$work/bench.json" --db "$work/s.db")
  else
    # One database for every run: each run's accounts are new ones.
    args+=(--config "$work/bench-pg.json" --store postgres --pg "$pg")
  fi
  taskset -c 0,1 "$server" "${args[@]}" 2>>"$work/server.log" &
  local pid=$!
  for _ in $(seq 100); do
    (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null && break
    sleep 0.05
  done
  printf '%-5s %-8s ' "$name" "$store"
  taskset -c 4-11 "$load" --port $port --mode "$mode" --connections 128 --duration 5 \
    --warmup 1 --server-pid $pid || true
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
}

stores=(sqlite)
[ -n "$conninfo" ] && stores+=(postgres)
[ -n "${STORES:-}" ] && read -r -a stores <<<"$STORES"
for mode in ${MODES:-updates new-logins returning-logins}; do
  for store in "${stores[@]}"; do
    for _ in $(seq "$rounds"); do
      run new "$build/src/server/zelmora-server" "$store" "$mode"
      [ -n "$base" ] && run base "$base" "$store" "$mode"
    done
  done
done
