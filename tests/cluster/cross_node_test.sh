#!/usr/bin/env bash
# Usage: cross_node_test.sh MODE ZELMORA_SERVER ZELMORA_SIM PG_CONNINFO_FILE REDIS_ADDRESS_FILE
# Nodes of one cluster on the fixtures' PostgreSQL and Redis, and two
# zelmora-sim --online devices logged in on different nodes:
#   random   they meet in one random room (the second is sent to the node
#            holding it) and finish it; the shared database holds the prizes
#   private  a private room made on one node is joined by its code from another
#   kill     the node holding their match is killed mid-match: both devices
#            land on the menu with the "Disconnected" popup, its room leaves
#            the directory, another node refunds their stakes, and the other
#            nodes go on serving
#   drain    the node holding their match is drained (SIGUSR1) mid-match: a
#            new room asked of it is made on another node, the match plays
#            to its end, and then the node exits by itself
set -u
mode=$1 server_bin=$2 sim_bin=$3 pg_file=$4 redis_file=$5
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for f in "$work"/*.out "$work"/*.err "$work"/node*.log "$work"/*.devlog; do
    [ -f "$f" ] && { echo "== $f"; tail -25 "$f"; }
  done
  exit 1
}

conninfo=$(cat "$pg_file") || fail "no PostgreSQL (the fixture writes $pg_file)"
redis=$(cat "$redis_file") || fail "no Redis (the fixture writes $redis_file)"
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
# Keys of this run only (redis_prefix), so runs side by side do not meet.
prefix="t$$_$mode"
printf '{"signing_key": "cluster-test-signing-key-0123456789", "redis_prefix": "%s:"}' \
  "$prefix" >"$work/node.json"
chmod 600 "$work/node.json"

declare -A port
start_node() {
  local name=$1
  port[$name]=$(free_port)
  "$server_bin" --listen "127.0.0.1:${port[$name]}" --store postgres --pg "$conninfo" \
    --config "$work/node.json" --cluster --redis "$redis" --node-id "$prefix-$name" \
    --local-social >"$work/node-$name.log" 2>&1 &
  pids+=($!)
  eval "pid_$name=$!"
}
healthy() { curl -sf "http://127.0.0.1:${port[$1]}/healthz" >/dev/null 2>&1; }
for n in a b c; do start_node $n; done
for n in a b c; do
  for _ in $(seq 100); do healthy $n && break; sleep 0.1; done
  healthy $n || fail "node $n not healthy"
done
live_nodes() {
  local n count=0
  for n in a b c; do
    [ "$(redis-cli -u "redis://$redis" EXISTS "$prefix:node:$prefix-$n")" = 1 ] && count=$((count + 1))
  done
  echo $count
}
for _ in $(seq 50); do [ "$(live_nodes)" = 3 ] && break; sleep 0.1; done
[ "$(live_nodes)" = 3 ] || fail "the nodes' heartbeats are not in Redis"

t=$(( $(date +%s%3N) + 4000 ))
common=(--games 1 --speed 100 --frame 0.05)
# A device's account follows from its seed: each mode has seeds of its own,
# so runs side by side in one database never share an account.
case $mode in
  random) seed=21 ;;
  kill) seed=41 ;;
  drain) seed=51 ;;
  private) seed=31 ;;
esac
case $mode in
  random|kill|drain)
    # The first searches on node a at T and makes the room there; the second
    # searches on node b a second later and is sent to node a.
    "$sim_bin" --online --server "ws://127.0.0.1:${port[a]}" "${common[@]}" --seed "$seed" \
      --start-at "$t" --log "$work/a.devlog" >"$work/a.out" 2>"$work/a.err" &
    a=$!
    "$sim_bin" --online --server "ws://127.0.0.1:${port[b]}" "${common[@]}" --seed $((seed + 1)) \
      --start-at $((t + 1000)) --log "$work/b.devlog" >"$work/b.out" 2>"$work/b.err" &
    b=$!
    ;;
  private)
    "$sim_bin" --online --server "ws://127.0.0.1:${port[a]}" "${common[@]}" --seed "$seed" \
      --kind private --private-role host --code-file "$work/code" --start-at "$t" \
      --log "$work/a.devlog" >"$work/a.out" 2>"$work/a.err" &
    a=$!
    "$sim_bin" --online --server "ws://127.0.0.1:${port[b]}" "${common[@]}" --seed $((seed + 1)) \
      --kind private --private-role guest --code-file "$work/code" --start-at "$t" \
      --log "$work/b.devlog" >"$work/b.out" 2>"$work/b.err" &
    b=$!
    ;;
  *) fail "unknown mode $mode" ;;
esac
pids+=($a $b)
sent_to_a() { grep -q "sent to the node at 127.0.0.1:${port[a]}" "$work/node-b.log"; }
# Waits until device b, sent from node b, plays its match on node a.
b_plays_on_a() {
  for _ in $(seq 300); do
    sent_to_a && grep -q "Roll Dice" "$work/b.devlog" 2>/dev/null && break
    sleep 0.1
  done
  sent_to_a || fail "device b was not sent to node a"
}

if [ "$mode" = drain ]; then
  b_plays_on_a
  kill -USR1 "$pid_a"
  for _ in $(seq 50); do grep -q "event=server_draining" "$work/node-a.log" && break; sleep 0.1; done
  # A third device asks node a for a match: its new room is made elsewhere.
  "$sim_bin" --online --server "ws://127.0.0.1:${port[a]}" "${common[@]}" --seed 23 \
    --log "$work/c.devlog" >"$work/c.out" 2>"$work/c.err" &
  c=$!
  pids+=($c)
  for _ in $(seq 300); do
    grep -q 'sent to the node at .*(a new one)' "$work/node-a.log" && break
    sleep 0.1
  done
  grep -q 'sent to the node at .*(a new one)' "$work/node-a.log" ||
    fail "the draining node made or refused a new room instead of sending it away"
  kill "$c" 2>/dev/null
  wait $a || fail "device a exited with $? (its match on the draining node)"
  wait $b || fail "device b exited with $?"
  grep -q '^game 1: .* place [0-9]' "$work/a.out" || fail "the match on the draining node did not finish"
  # Places kept in the finished match's room hold it until the room service
  # reclaims a room nobody is connected to (30 s).
  for _ in $(seq 450); do kill -0 "$pid_a" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid_a" 2>/dev/null && fail "the drained node did not exit after its last match"
  wait "$pid_a" || fail "the drained node exited with $?"
  grep -q "event=server_drained" "$work/node-a.log" || fail "the node did not say it was drained"
  healthy b && healthy c || fail "the other nodes stopped serving"
  echo "ok: node a drained: a new room went elsewhere, its match finished, then it exited"
  exit 0
fi

if [ "$mode" = kill ]; then
  # Both seated on node a, a few turns in: node a dies.
  b_plays_on_a
  sleep 3
  kill -9 "$pid_a"
  wait $a; wait $b
  for dev in a b; do
    grep -q '^stopped: closed by the game.*popup "Disconnected"' "$work/$dev.out" ||
      fail "device $dev is not on the menu with the \"Disconnected\" popup"
  done
  for _ in $(seq 100); do [ "$(live_nodes)" = 2 ] && break; sleep 0.1; done
  [ "$(live_nodes)" = 2 ] || fail "node a still counts as alive"
  for _ in $(seq 100); do
    [ "$(redis-cli -u "redis://$redis" SCARD "$prefix:node:$prefix-a:rooms")" = 0 ] && break
    sleep 0.1
  done
  [ "$(redis-cli -u "redis://$redis" SISMEMBER "$prefix:nodes" "$prefix-a")" = 0 ] ||
    fail "node a's rooms are still in the directory"
  healthy b && healthy c || fail "the other nodes stopped serving"
  # The node that swept node a refunded its open stakes from the shared
  # database: each device's every stake is matched by a prize or a refund,
  # and its ledger sums to its balance.
  sql() { psql "$conninfo" -qAt -c "$1"; }
  for _ in $(seq 100); do
    [ "$(sql "SELECT COUNT(*) FROM open_stakes WHERE node='$prefix-a'")" = 0 ] && break
    sleep 0.1
  done
  [ "$(sql "SELECT COUNT(*) FROM open_stakes WHERE node='$prefix-a'")" = 0 ] ||
    fail "node a's open stakes were not refunded"
  for dev in a b; do
    id=$(sed -n 's/^player: //p' "$work/$dev.out" | head -1)
    [ -n "$id" ] || fail "device $dev did not report its player"
    count() { sql "SELECT COUNT(*) FROM ledger WHERE player_id='$id' AND reason='$1'"; }
    stakes=$(count "match stake") refunds=$(count refund) prizes=$(count "match prize")
    [ "$stakes" -ge 1 ] || fail "device $dev: no stake in the ledger"
    [ "$refunds" -ge 1 ] || fail "device $dev: its stake was not refunded"
    [ "$stakes" = $((refunds + prizes)) ] ||
      fail "device $dev: $stakes stakes, $refunds refunds and $prizes prizes"
    [ "$(sql "SELECT COALESCE(SUM(amount), 0) FROM ledger WHERE player_id='$id'")" = \
      "$(sql "SELECT value FROM user_data WHERE player_id='$id' AND key='Coins'")" ] ||
      fail "device $dev: the ledger does not sum to its balance"
  done
  echo "ok: node a killed mid-match; both devices on the menu with the popup; their stakes" \
    "refunded; nodes b and c serve"
  exit 0
fi

wait $a || fail "device a exited with $?"
wait $b || fail "device b exited with $?"
sent_to_a || fail "device b was not sent to node a"
place() { sed -n 's/^game 1: \([0-9]*\) seats, place \([0-9]*\),.*/\1 \2/p' "$1"; }
read -r seats_a place_a <<<"$(place "$work/a.out")"
read -r seats_b place_b <<<"$(place "$work/b.out")"
[ -n "$place_a" ] && [ -n "$place_b" ] || fail "a match did not finish"
[ "$place_a" != "$place_b" ] || fail "both devices report place $place_a"
# The ledger, in the database every node shares: the stake paid, the prize won.
field() { sed -n "s/^$1: //p" "$2" | head -1; }
stored() {
  psql "$conninfo" -qAt -c "SELECT value FROM user_data WHERE player_id='$1' AND key='$2'"
}
for dev in a b; do
  out="$work/$dev.out"
  id=$(field player "$out")
  num() { sed -n "s/.*\"$1\":\([0-9]*\).*/\1/p" "$out" | head -1; }
  before=$(num coins_before) after=$(num coins_after) stake=$(num stake) prize=$(num prize)
  [ "$after" = $((before - stake + prize)) ] ||
    fail "$dev: coins $before -> $after with stake $stake and prize $prize"
  [ "$(stored "$id" Coins)" = "$after" ] || fail "$dev: stored coins $(stored "$id" Coins), want $after"
done
echo "ok ($mode): $seats_a seats, places $place_a and $place_b, the ledger right"
