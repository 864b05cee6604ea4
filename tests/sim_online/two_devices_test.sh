#!/usr/bin/env bash
# Usage: two_devices_test.sh ZELMORA_SERVER ZELMORA_SIM
set -u
server_bin=$1 sim_bin=$2
work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; for f in "$work"/*.out "$work"/server.log; do echo "== $f"; tail -20 "$f"; done; exit 1; }

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
"$server_bin" --listen "127.0.0.1:$port" --db "$work/server.db" --local-social >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  curl -sf "http://127.0.0.1:$port/healthz" >/dev/null 2>&1 && break
  sleep 0.1
done
curl -sf "http://127.0.0.1:$port/healthz" >/dev/null || fail "server not healthy"

# Both log in first; the first searches at T and creates the room, the second
# a second later finds it, well inside the room's five seconds before the
# computers fill it.
t=$(( $(date +%s%3N) + 4000 ))
common=(--online --server "ws://127.0.0.1:$port" --games 1 --speed 40 --frame 0.05)
"$sim_bin" "${common[@]}" --seed 11 --start-at "$t" >"$work/a.out" 2>"$work/a.err" &
a=$!
"$sim_bin" "${common[@]}" --seed 12 --start-at $((t + 1000)) >"$work/b.out" 2>"$work/b.err" &
b=$!
wait $a || fail "device a exited with $?"
wait $b || fail "device b exited with $?"

field() { sed -n "s/^$1: //p" "$2" | head -1; }
place() { sed -n 's/^game 1: \([0-9]*\) seats, place \([0-9]*\),.*/\1 \2/p' "$1"; }
read -r seats_a place_a <<<"$(place "$work/a.out")"
read -r seats_b place_b <<<"$(place "$work/b.out")"
[ "$seats_a" = 4 ] && [ "$seats_b" = 4 ] || fail "expected 4 seats, got $seats_a/$seats_b"
[ "$place_a" != "$place_b" ] || fail "both devices report place $place_a"

# The prize table of four seats: first 3x the stake, second 1x, others none.
prize() { case $1 in 1) echo 1500 ;; 2) echo 500 ;; *) echo 0 ;; esac; }
stored() { sqlite3 "$work/server.db" "SELECT value FROM user_data WHERE player_id='$1' AND key='$2'"; }
for dev in a b; do
  out="$work/$dev.out"
  id=$(field player "$out")
  p=$([ $dev = a ] && echo "$place_a" || echo "$place_b")
  want=$((5000 - 500 + $(prize "$p")))
  [ "$(stored "$id" Coins)" = "$want" ] || fail "$dev (place $p): stored coins $(stored "$id" Coins), want $want"
  [ "$(stored "$id" TotalEarnings)" = "$(prize "$p")" ] || fail "$dev: total earnings $(stored "$id" TotalEarnings)"
  [ "$(stored "$id" GamesPlayed)" -ge 1 ] 2>/dev/null || fail "$dev: games played $(stored "$id" GamesPlayed)"
  wins=$(stored "$id" FourPlayerWins); wins=${wins:-0}
  [ "$wins" = "$([ "$p" = 1 ] && echo 1 || echo 0)" ] || fail "$dev: four-player wins $wins at place $p"
  # The server's ledger: the starting coins, the stake and the prize of the
  # match, each once, summing to the stored balance; nothing the client wrote.
  rows=$(sqlite3 "$work/server.db" "SELECT reason || ' ' || amount FROM ledger WHERE player_id='$id' ORDER BY time_ms, rowid" | tr '\n' ',')
  [ "$rows" = "starting coins 5000,match stake -500,match prize $(prize "$p")," ] ||
    fail "$dev (place $p): ledger rows $rows"
  [ "$(sqlite3 "$work/server.db" "SELECT SUM(amount) FROM ledger WHERE player_id='$id'")" = "$want" ] ||
    fail "$dev: the ledger does not sum to the stored balance"
  [ "$(sqlite3 "$work/server.db" "SELECT COUNT(*) FROM open_stakes")" = 0 ] || fail "stakes left open"
  # The device shows what the server stored.
  shown=$(sed -n 's/.*"coins_after":\([0-9]*\).*/\1/p' "$out" | head -1)
  [ "$shown" = "$want" ] || fail "$dev: the device shows $shown coins, the server stored $want"
done
echo "ok: places $place_a and $place_b"
