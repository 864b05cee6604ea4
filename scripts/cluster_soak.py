#!/usr/bin/env python3
"""Soak of a cluster: three zelmora-server nodes on a private PostgreSQL and
Redis, and headless devices playing random and private matches across the
nodes for a set time, while one node is killed with SIGKILL and started
again and Redis is restarted (losing every key). At the end it checks that
no room of a dead node was left in the directory, that the live nodes'
records are back in Redis, that every account's coins are the sum of its
ledger, that no acknowledged write was lost, that the prizes paid stay
within the stakes, and that every node is healthy. Run through
scripts/cluster-soak.sh; see docs/RELIABILITY.md.
"""

import argparse
import asyncio
import collections
import json
import os
import random
import socket
import subprocess
import sys
import time
import urllib.request

from soak_checks import lost_writes, read_reports, unbalanced_accounts

NODES = 3


def now_ms():
    return int(time.time() * 1000)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Cluster:
    """The services and the nodes, each node on a fixed port so that it can
    be started again where its clients look for it."""

    def __init__(self, args):
        self.args = args
        self.out = args.out
        self.scripts = os.path.dirname(os.path.abspath(__file__))
        self.ports = [free_port() for _ in range(NODES)]
        self.nodes = [None] * NODES
        self.incarnation = [0] * NODES
        self.prefix = "soak:"

    def start_services(self):
        self.conninfo = subprocess.check_output(
            [os.path.join(self.scripts, "local-postgres.sh"), "start", os.path.join(self.out, "pg")],
            text=True).strip().splitlines()[-1]
        self.redis = subprocess.check_output(
            [os.path.join(self.scripts, "local-redis.sh"), "start", os.path.join(self.out, "redis")],
            text=True).strip().splitlines()[-1]
        self.redis_port = int(self.redis.rsplit(":", 1)[1])
        key = os.path.join(self.out, "signing.key")
        with open(key, "w") as f:
            f.write(os.urandom(24).hex() + "\n")
        os.chmod(key, 0o600)
        lifted = {"per_second": 1000000, "burst": 1000000}
        config = {"signing_key_file": key, "redis_prefix": self.prefix,
                  "max_connections_per_address": 50000,
                  "code_guess_per_address": lifted, "code_guess_per_account": lifted,
                  "login_per_address": lifted, "account_creation_per_address": lifted,
                  "room_create_per_address": lifted}
        self.config = os.path.join(self.out, "node.json")
        with open(self.config, "w") as f:
            json.dump(config, f)
        os.chmod(self.config, 0o600)

    def stop_services(self):
        for name, script in (("redis", "local-redis.sh"), ("pg", "local-postgres.sh")):
            subprocess.run([os.path.join(self.scripts, script), "stop", os.path.join(self.out, name)],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def node_id(self, i):
        return f"n{i + 1}"

    def start_node(self, i):
        self.incarnation[i] += 1
        log = open(os.path.join(self.out, f"{self.node_id(i)}.{self.incarnation[i]}.log"), "wb")
        self.nodes[i] = subprocess.Popen(
            [self.args.server_bin, "--cluster", "--node-id", self.node_id(i),
             "--listen", f"127.0.0.1:{self.ports[i]}", "--redis", self.redis, "--store", "postgres",
             "--pg", self.conninfo, "--config", self.config, "--local-social"],
            stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        for _ in range(100):
            if self.healthy(i):
                return
            time.sleep(0.1)
        raise RuntimeError(f"node {self.node_id(i)} did not start")

    def healthy(self, i):
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{self.ports[i]}/healthz", timeout=2) as r:
                return r.read().strip() == b"ok"
        except OSError:
            return False

    def metric(self, i, name):
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{self.ports[i]}/metrics", timeout=2) as r:
                for line in r.read().decode().splitlines():
                    if line.startswith(name + " "):
                        return float(line.split()[1])
        except OSError:
            pass
        return None

    def redis_cli(self, *command):
        result = subprocess.run(["redis-cli", "-p", str(self.redis_port), "--raw", *command],
                                capture_output=True, text=True)
        # --raw prints an empty line for an empty answer.
        return [line for line in result.stdout.split("\n") if line]

    def restart_redis(self):
        """Kills Redis (it keeps nothing on disk) and starts a fresh one on
        the same port."""
        folder = os.path.join(self.out, "redis")
        with open(os.path.join(folder, "redis.pid")) as f:
            pid = int(f.read())
        os.kill(pid, 9)
        time.sleep(0.5)
        subprocess.check_call(
            ["redis-server", "--bind", "127.0.0.1", "--port", str(self.redis_port), "--protected-mode", "yes",
             "--dir", os.path.join(folder, "data"), "--save", "", "--appendonly", "no", "--daemonize", "yes",
             "--pidfile", os.path.join(folder, "redis.pid"), "--logfile", os.path.join(folder, "server.log")],
            stdout=subprocess.DEVNULL)

    def rooms_of_node(self, node):
        """Rooms the directory still gives `node`: its room set and every room
        hash naming it."""
        rooms = set(self.redis_cli("SMEMBERS", f"{self.prefix}node:{node}:rooms"))
        for name in self.redis_cli("ZRANGE", f"{self.prefix}rooms", "0", "-1"):
            if self.redis_cli("HGET", f"{self.prefix}room:{name}", "node") == [node]:
                rooms.add(name)
        return rooms

    def psql(self, sql):
        return subprocess.check_output(["psql", self.conninfo, "-qAt", "-F", "\t", "-c", sql], text=True)


class Soak:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        os.makedirs(os.path.join(args.out, "clients"), exist_ok=True)
        os.makedirs(os.path.join(args.out, "codes"), exist_ok=True)
        self.cluster = Cluster(args)
        self.chaos = open(os.path.join(args.out, "chaos.log"), "w", buffering=1)
        self.sims = []
        self.checks = []
        self.figures = collections.Counter()

    def note(self, text):
        self.chaos.write(f"{now_ms()} {text}\n")
        print(f"cluster-soak: {text}", flush=True)

    def check(self, name, passed, detail):
        self.checks.append((name, passed, detail))
        print(f"{'PASS' if passed else 'FAIL'} {name}: {detail}", flush=True)

    async def start_sims(self, until_ms):
        # Per ten devices: eight random (four seats), one private pair; the
        # devices spread over the nodes, a private pair's two on two nodes.
        pattern = ["random"] * 8 + ["private-host", "private-guest"]
        for i in range(self.args.clients):
            kind = pattern[i % 10]
            if kind == "private-host" and i + 1 == self.args.clients:
                kind = "random"  # a host without its guest
            node = i % NODES
            base = os.path.join(self.args.out, "clients", f"{i:02d}")
            command = [self.args.sim_bin, "--online", "--server", f"ws://127.0.0.1:{self.cluster.ports[node]}",
                       "--games", "0", "--keep-going", "--speed", str(self.args.speed), "--frame", "0.05",
                       "--seed", str(self.args.seed * 1000 + i), "--stake", str(self.args.stake),
                       "--until-ms", str(until_ms), "--log", base + ".log"]
            if kind.startswith("private"):
                command += ["--kind", "private", "--private-role", "host" if kind == "private-host" else "guest",
                            "--code-file", os.path.join(self.args.out, "codes", f"pair{i // 10:02d}")]
            else:
                command += ["--kind", "random", "--players", str(self.rng.choice([2, 4]))]
            process = await asyncio.create_subprocess_exec(
                *command, stdin=asyncio.subprocess.DEVNULL,
                stdout=open(base + ".out", "wb"), stderr=open(base + ".err", "wb"))
            self.sims.append(dict(index=i, kind=kind, node=node, process=process, base=base))
            await asyncio.sleep(0.05)

    async def kill_node(self):
        """SIGKILL one node mid-play; its rooms must leave the directory
        within seconds; then it starts again on its port."""
        c = self.cluster
        i = self.rng.randrange(NODES)
        node = c.node_id(i)
        held = c.rooms_of_node(node)
        c.nodes[i].kill()
        c.nodes[i].wait()
        self.note(f"killed node {node} (SIGKILL), holding {len(held)} room(s)")
        started = time.monotonic()
        left = held
        while time.monotonic() - started < 15:
            left = c.rooms_of_node(node)
            if not left and c.redis_cli("SISMEMBER", f"{c.prefix}nodes", node) == ["0"]:
                break
            await asyncio.sleep(0.2)
        swept = time.monotonic() - started
        self.figures["rooms of the killed node"] = len(held)
        self.check("no room of the dead node left in the directory", not left,
                   f"{len(held)} room(s) of {node} gone {swept:.1f} s after the kill" if not left else
                   f"still there after {swept:.1f} s: {', '.join(sorted(left)[:5])}")
        await asyncio.sleep(2)
        c.start_node(i)
        self.note(f"node {node} started again")

    async def restart_redis(self):
        c = self.cluster
        before = len(c.redis_cli("ZRANGE", f"{c.prefix}rooms", "0", "-1"))
        c.restart_redis()
        self.note(f"Redis restarted empty ({before} room record(s) lost)")
        self.figures["room records lost with Redis"] = before
        self.check_directory("after the Redis restart the nodes wrote their records again")

    def check_directory(self, name):
        """Every node's rooms, as many as it holds, are in the directory, every
        node is in it, and no room there belongs to a node that is not."""
        c = self.cluster
        everyone = {c.node_id(i) for i in range(NODES)}
        for _ in range(75):
            stale, held_total = [], 0
            for i in range(NODES):
                held = c.metric(i, "zelmora_rooms")
                listed = len(c.redis_cli("SMEMBERS", f"{c.prefix}node:{c.node_id(i)}:rooms"))
                held_total += int(held or 0)
                if held is None or int(held) != listed:
                    stale.append(f"{c.node_id(i)} holds {held}, directory {listed}")
            live = set(c.redis_cli("SMEMBERS", f"{c.prefix}nodes"))
            orphans = [n for n in c.redis_cli("ZRANGE", f"{c.prefix}rooms", "0", "-1")
                       if (c.redis_cli("HGET", f"{c.prefix}room:{n}", "node") or [""])[0] not in live]
            problems = stale + [f"room {o} of no live node" for o in orphans]
            if live != everyone:
                problems.append(f"nodes in the directory: {', '.join(sorted(live))}")
            if not problems:
                break
            time.sleep(0.2)
        self.check(name, not problems,
                   "; ".join(problems[:5]) if problems else f"{held_total} room(s) of {len(live)} nodes")

    async def run(self):
        c = self.cluster
        c.start_services()
        for i in range(NODES):
            c.start_node(i)
        duration = self.args.duration
        start = now_ms()
        until = start + int(duration * 1000)
        await self.start_sims(until)
        self.note(f"{len(self.sims)} devices on {NODES} nodes for {duration:.0f} s")
        await asyncio.sleep(duration * 0.35)
        await self.kill_node()
        await asyncio.sleep(max(0.0, (start + duration * 650) / 1000 - time.time()))
        await self.restart_redis()
        # Every device ends its match after the deadline; then they exit.
        deadline = time.monotonic() + duration + self.args.drain
        for sim in self.sims:
            left = max(1.0, deadline - time.monotonic())
            try:
                await asyncio.wait_for(sim["process"].wait(), left)
            except asyncio.TimeoutError:
                sim["process"].kill()
                await sim["process"].wait()
        self.checks_at_end()

    def checks_at_end(self):
        c = self.cluster
        healthy = [c.healthy(i) for i in range(NODES)]
        self.check("every node healthy", all(healthy),
                   ", ".join(f"{c.node_id(i)} {'ok' if h else 'down'}" for i, h in enumerate(healthy)))
        self.check_directory("the directory holds the live nodes' rooms, and only theirs")
        # The ledger: every account's coins are the sum of its entries.
        # psql prints a missing Coins value as an empty field.
        rows = [(player, coins or None, total, n) for player, coins, total, n in (
            row.split("\t") for row in c.psql(
                "SELECT a.player_id, u.value, COALESCE(l.total, 0), COALESCE(l.n, 0) "
                "FROM accounts a LEFT JOIN user_data u ON u.player_id = a.player_id AND u.key = 'Coins' "
                "LEFT JOIN (SELECT player_id, SUM(amount) AS total, COUNT(*) AS n FROM ledger "
                "GROUP BY player_id) l ON l.player_id = a.player_id").splitlines())]
        wrong = unbalanced_accounts(rows)
        entries = sum(int(n) for _, _, _, n in rows)
        self.figures["accounts"] = len(rows)
        self.figures["ledger entries"] = entries
        self.check("every account's ledger audits to its balance", rows and not wrong,
                   "; ".join(wrong[:5]) if wrong else f"{len(rows)} accounts, {entries} entries")
        reports = read_reports(self.sims)
        lost, keys = [], 0
        for report in reports:
            device = report["device"]
            if not device or not device.get("player"):
                continue
            stored = dict(line.split("\t", 1) for line in c.psql(
                "SELECT key, value FROM user_data WHERE player_id = '%s'" % device["player"].replace("'", "''")
            ).splitlines() if "\t" in line)
            device_lost, device_keys = lost_writes(report["sim"]["index"], device, stored)
            lost += device_lost
            keys += device_keys
        self.check("no acknowledged write lost", not lost,
                   "; ".join(lost[:5]) if lost else f"{keys} keys of {len(reports)} devices")
        rooms = collections.defaultdict(list)
        for report in reports:
            for m in report["matches"]:
                rooms[(m["room"], tuple(m["seat_ids"]))].append(m)
        overpaid = [f"room {room}: paid {sum(m['prize'] for m in ms)} of {ms[0]['seats'] * ms[0]['stake']}"
                    for (room, _), ms in rooms.items()
                    if sum(m["prize"] for m in ms) > ms[0]["seats"] * ms[0]["stake"]]
        finished = sum(1 for ms in rooms.values() if any(m["place"] > 0 for m in ms))
        node_of = {r["device"]["player"]: r["sim"]["node"] for r in reports if r["device"]}
        self.figures["matches across nodes"] = sum(
            1 for (_, seats) in rooms if len({node_of.get(p) for p in seats} - {None}) > 1)
        self.figures["rooms"] = len(rooms)
        self.figures["matches finished"] = finished
        self.check("no match paid more than its stakes", not overpaid,
                   "; ".join(overpaid[:5]) if overpaid else f"{len(rooms)} rooms, {finished} finished")
        self.check("matches were played", finished > 0, f"{finished} finished")
        summary = dict(checks=[dict(name=n, passed=p, detail=d) for n, p, d in self.checks],
                       figures=dict(self.figures))
        with open(os.path.join(self.args.out, "summary.json"), "w") as f:
            json.dump(summary, f, indent=1)
        print("figures: " + ", ".join(f"{k} {v}" for k, v in sorted(self.figures.items())), flush=True)

    def stop(self):
        for sim in self.sims:
            if sim["process"].returncode is None:
                sim["process"].kill()
        for node in self.cluster.nodes:
            if node and node.poll() is None:
                node.terminate()
                try:
                    node.wait(10)
                except subprocess.TimeoutExpired:
                    node.kill()
        self.cluster.stop_services()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--server-bin", required=True)
    parser.add_argument("--sim-bin", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--duration", type=float, default=600, help="seconds of play (default 600)")
    parser.add_argument("--clients", type=int, default=20)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--speed", type=float, default=30)
    parser.add_argument("--stake", type=int, default=100)
    parser.add_argument("--drain", type=float, default=60, help="seconds the devices get to end after the deadline")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    # PostgreSQL runs as its own user and must reach its folder.
    os.chmod(args.out, 0o755)
    soak = Soak(args)
    try:
        asyncio.run(soak.run())
    finally:
        soak.stop()
    failed = [n for n, p, _ in soak.checks if not p]
    print("cluster-soak: " + ("every check passed" if not failed else "FAILED: " + ", ".join(failed)))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
