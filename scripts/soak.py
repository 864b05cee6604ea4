#!/usr/bin/env python3
"""Soak test of zelmora-server: headless devices play random, private and
computer matches for a set time while a chaos driver cuts connections, pauses
devices past their keep-alive, kills the server once with SIGKILL (restarted
on the same port and database) and delays traffic. At the end it checks the
server's health, the stored data against every acknowledged write, the ledger
of every account, the prizes of every match, the turn gaps and the server's
memory. Run through
scripts/soak.sh; see docs/RELIABILITY.md.

Every device reaches the server through its own port of a small TCP proxy in
this process, so the driver can cut exactly that device's connections (room
WebSocket and backend HTTP alike) and hold its traffic back.
"""

import argparse
import asyncio
import collections
import json
import os
import random
import shutil
import signal
import socket
import sqlite3
import sys
import time
import urllib.request

from soak_checks import lost_writes, read_reports, unbalanced_accounts

TURN_CLOCK = 20.0  # device seconds of a turn clock
# Wall seconds after a fault during which a long turn gap in a match that
# fault touched is explained by it: the room's 15 s player time to live and
# the keep-alive grace, with some margin.
FAULT_SHADOW = 20.0


def now_ms():
    return int(time.time() * 1000)


def stamp(ms=None):
    ms = now_ms() if ms is None else ms
    return time.strftime("%H:%M:%S", time.gmtime(ms / 1000)) + ".%03d" % (ms % 1000)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def prize_for(seats, stake, place):
    first, second = {2: (2 * stake, 0), 3: (2 * stake, stake), 4: (3 * stake, stake)}.get(seats, (0, 0))
    return first if place == 1 else second if place == 2 else 0


class ChaosLog:
    def __init__(self, path):
        self.file = open(path, "w", buffering=1)
        self.events = []  # dicts with kind, client, start_ms, end_ms

    def write(self, kind, text, **fields):
        ms = now_ms()
        self.file.write(f"{stamp(ms)} {ms} {kind} {text}\n")
        event = dict(kind=kind, start_ms=ms, end_ms=ms, **fields)
        self.events.append(event)
        return event


class Proxy:
    """One listening port per device; each accepted connection is piped to
    the server. Cutting aborts both sides at once; a delay holds every chunk
    back by the same time, in order."""

    def __init__(self, upstream_port):
        self.upstream_port = upstream_port
        self.connections = collections.defaultdict(set)
        self.delay = {}
        self.ports = []
        self.servers = []

    async def start(self, clients):
        for i in range(clients):
            server = await asyncio.start_server(
                lambda r, w, i=i: self.handle(i, r, w), "127.0.0.1", 0)
            self.servers.append(server)
            self.ports.append(server.sockets[0].getsockname()[1])

    def close(self):
        for server in self.servers:
            server.close()
        for conns in self.connections.values():
            for pair in list(conns):
                for writer in pair:
                    writer.transport.abort()

    def cut(self, client):
        pairs = list(self.connections[client])
        for pair in pairs:
            for writer in pair:
                writer.transport.abort()
        return len(pairs)

    async def handle(self, client, client_reader, client_writer):
        try:
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1", self.upstream_port)
        except OSError:
            client_writer.transport.abort()
            return
        pair = (client_writer, server_writer)
        self.connections[client].add(pair)
        try:
            await asyncio.gather(self.pipe(client, client_reader, server_writer),
                                 self.pipe(client, server_reader, client_writer),
                                 return_exceptions=True)
        finally:
            self.connections[client].discard(pair)
            for writer in pair:
                writer.transport.abort()

    async def pipe(self, client, reader, writer):
        loop = asyncio.get_running_loop()
        queue = asyncio.Queue()

        async def read():
            try:
                while True:
                    data = await reader.read(65536)
                    queue.put_nowait((loop.time(), data))
                    if not data:
                        return
            except (OSError, asyncio.IncompleteReadError):
                queue.put_nowait((loop.time(), b""))

        reading = asyncio.create_task(read())
        try:
            while True:
                arrived, data = await queue.get()
                if not data:
                    break
                wait = arrived + self.delay.get(client, 0) - loop.time()
                if wait > 0:
                    await asyncio.sleep(wait)
                writer.write(data)
                await writer.drain()
        except OSError:
            pass
        finally:
            reading.cancel()
            writer.transport.abort()


class Server:
    def __init__(self, args, port):
        self.args = args
        self.port = port
        self.process = None
        self.log = open(os.path.join(args.out, "server.log"), "ab")
        self.incarnation = 0

    def url(self, path):
        return f"http://127.0.0.1:{self.port}{path}"

    def get(self, path, timeout=2.0):
        with urllib.request.urlopen(self.url(path), timeout=timeout) as answer:
            return answer.status, answer.read().decode()

    async def start(self):
        self.incarnation += 1
        self.log.write(f"=== start {self.incarnation} at {stamp()}\n".encode())
        self.log.flush()
        self.process = await asyncio.create_subprocess_exec(
            self.args.server_bin, "--listen", f"127.0.0.1:{self.port}",
            "--db", os.path.join(self.args.out, "server.db"), "--local-social",
            stdin=asyncio.subprocess.DEVNULL, stdout=self.log, stderr=self.log)
        for _ in range(200):
            try:
                if self.get("/healthz", 0.5)[1].strip() == "ok":
                    return True
            except OSError:
                pass
            if self.process.returncode is not None:
                return False
            await asyncio.sleep(0.05)
        return False

    def rss_kb(self):
        try:
            with open(f"/proc/{self.process.pid}/status") as status:
                for line in status:
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1])
        except OSError:
            return None
        return None


class Soak:
    def __init__(self, args):
        self.args = args
        self.rng = random.Random(args.seed)
        os.makedirs(os.path.join(args.out, "clients"), exist_ok=True)
        os.makedirs(os.path.join(args.out, "codes"), exist_ok=True)
        self.chaos = ChaosLog(os.path.join(args.out, "chaos.log"))
        self.server = Server(args, free_port())
        self.proxy = Proxy(self.server.port)
        self.sims = []  # dicts: index, kind, process, paused
        self.rss = []  # (ms, incarnation, kB)
        self.figures = collections.Counter()
        self.checks = []  # (name, passed, detail)

    # --- devices ------------------------------------------------------------------

    def kinds(self):
        # Per ten devices: six random, one private pair (host, guest), two
        # computer matches (four seats, then two).
        pattern = ["random"] * 6 + ["private-host", "private-guest", "computer4", "computer2"]
        kinds = [pattern[i % len(pattern)] for i in range(self.args.clients)]
        if kinds[-1] == "private-host":  # a host without its guest
            kinds[-1] = "random"
        return kinds

    async def start_sims(self, until_ms):
        for i, kind in enumerate(self.kinds()):
            base = os.path.join(self.args.out, "clients", f"{i:02d}")
            command = [self.args.sim_bin, "--online", "--server", f"ws://127.0.0.1:{self.proxy.ports[i]}",
                       "--games", "0", "--keep-going", "--speed", str(self.args.speed), "--frame", "0.05",
                       "--seed", str(self.args.seed * 1000 + i), "--stake", str(self.args.stake),
                       "--until-ms", str(until_ms), "--log", base + ".log"]
            if kind.startswith("private"):
                pair = i // 10
                command += ["--kind", "private", "--private-role", "host" if kind == "private-host" else "guest",
                            "--code-file", os.path.join(self.args.out, "codes", f"pair{pair:02d}")]
            elif kind.startswith("computer"):
                command += ["--kind", "computer", "--players", kind[-1]]
            else:
                command += ["--kind", "random", "--players", "4"]
            process = await asyncio.create_subprocess_exec(
                *command, stdin=asyncio.subprocess.DEVNULL, process_group=0,
                stdout=open(base + ".out", "wb"), stderr=open(base + ".err", "wb"))
            self.sims.append(dict(index=i, kind=kind, process=process, paused=False, base=base))
            await asyncio.sleep(self.args.stagger)

    def running(self):
        return [s for s in self.sims if s["process"].returncode is None]

    # --- chaos ----------------------------------------------------------------------

    async def every(self, period, action, end):
        if period <= 0:
            return
        while True:
            await asyncio.sleep(self.rng.uniform(0.5 * period, 1.5 * period))
            if time.time() >= end:
                return
            await action()

    async def drop(self):
        candidates = self.running()
        if not candidates:
            return
        sim = self.rng.choice(candidates)
        cut = self.proxy.cut(sim["index"])
        self.figures["drops"] += 1
        self.figures["connections cut"] += cut
        self.chaos.write("drop", f"client {sim['index']} ({cut} connections cut)", client=sim["index"],
                         shadow=FAULT_SHADOW)

    async def pause(self):
        candidates = [s for s in self.running() if not s["paused"]]
        if not candidates:
            return
        sim = self.rng.choice(candidates)
        seconds = self.rng.uniform(self.args.pause_min, self.args.pause_max)
        sim["paused"] = True
        event = self.chaos.write("pause", f"client {sim['index']} SIGSTOP for {seconds:.1f} s",
                                 client=sim["index"], shadow=FAULT_SHADOW)
        self.figures["pauses"] += 1
        try:
            sim["process"].send_signal(signal.SIGSTOP)
            await asyncio.sleep(seconds)
        finally:
            if sim["process"].returncode is None:
                sim["process"].send_signal(signal.SIGCONT)
            sim["paused"] = False
            event["end_ms"] = now_ms()
            self.chaos.write("resume", f"client {sim['index']} SIGCONT", client=sim["index"], shadow=0)

    async def delay(self):
        candidates = [s for s in self.running() if s["index"] not in self.proxy.delay]
        if not candidates:
            return
        sim = self.rng.choice(candidates)
        ms = self.rng.randint(self.args.delay_min_ms, self.args.delay_max_ms)
        seconds = self.rng.uniform(5, 15)
        self.proxy.delay[sim["index"]] = ms / 1000
        event = self.chaos.write("delay", f"client {sim['index']} {ms} ms each way for {seconds:.1f} s",
                                 client=sim["index"], shadow=FAULT_SHADOW)
        self.figures["delays"] += 1
        await asyncio.sleep(seconds)
        self.proxy.delay.pop(sim["index"], None)
        event["end_ms"] = now_ms()
        self.chaos.write("undelay", f"client {sim['index']}", client=sim["index"], shadow=0)

    async def restart(self, at):
        await asyncio.sleep(max(0.0, at - time.time()))
        process = self.server.process
        event = self.chaos.write("kill", f"server pid {process.pid} SIGKILL", client=None, shadow=FAULT_SHADOW)
        process.send_signal(signal.SIGKILL)
        await process.wait()
        self.figures["restarts"] += 1
        ok = await self.server.start()
        event["end_ms"] = now_ms()
        self.chaos.write("restart", f"server pid {self.server.process.pid} on port {self.server.port} "
                         f"{'healthy' if ok else 'NOT HEALTHY'} after {event['end_ms'] - event['start_ms']} ms",
                         client=None, shadow=0)
        if not ok:
            self.checks.append(("server restarts", False, "the restarted server never answered /healthz"))

    async def sample_rss(self, stop):
        while not stop.is_set():
            kb = self.server.rss_kb()
            if kb:
                self.rss.append((now_ms(), self.server.incarnation, kb))
            try:
                await asyncio.wait_for(stop.wait(), self.args.rss_every)
            except asyncio.TimeoutError:
                pass

    # --- the run ----------------------------------------------------------------------

    async def run(self):
        args = self.args
        if not await self.server.start():
            print("soak: the server did not start; see", os.path.join(args.out, "server.log"))
            return 1
        await self.proxy.start(args.clients)
        started = time.time()
        end = started + args.duration
        self.chaos.write("start", f"{args.clients} clients for {args.duration:.0f} s, seed {args.seed}",
                         client=None, shadow=0)
        stop_sampling = asyncio.Event()
        sampler = asyncio.create_task(self.sample_rss(stop_sampling))
        await self.start_sims(int(end * 1000))
        chaos = [asyncio.create_task(self.every(args.drop_every, self.drop, end)),
                 asyncio.create_task(self.every(args.pause_every, self.pause, end)),
                 asyncio.create_task(self.every(args.delay_every, self.delay, end))]
        if args.restart_at > 0:
            chaos.append(asyncio.create_task(self.restart(started + args.restart_at * args.duration)))
        await asyncio.sleep(max(0.0, end - time.time()))
        self.chaos.write("end", "no new searches; chaos stops; matches under way may finish", client=None,
                         shadow=0)
        await asyncio.gather(*chaos, return_exceptions=True)
        for sim in self.sims:  # a pause still under way has ended with its task
            if sim["process"].returncode is None:
                sim["process"].send_signal(signal.SIGCONT)
        await self.drain()
        healthy = self.check_health()
        stop_sampling.set()
        await sampler
        self.proxy.close()
        self.server.process.send_signal(signal.SIGTERM)
        try:
            await asyncio.wait_for(self.server.process.wait(), 15)
        except asyncio.TimeoutError:
            self.server.process.kill()
            await self.server.process.wait()
        reports = read_reports(self.sims)
        self.check_data(reports, healthy)
        self.check_ledger(reports)
        self.check_seats(reports)
        self.check_prizes(reports)
        self.check_gaps(reports)
        self.check_memory()
        return self.summary(reports, time.time() - started)

    async def drain(self):
        deadline = time.time() + self.args.drain
        while self.running() and time.time() < deadline:
            await asyncio.sleep(0.5)
        late = self.running()
        for sim in late:
            sim["process"].send_signal(signal.SIGTERM)
        self.figures["clients stopped at the drain limit"] = len(late)
        if late:
            self.chaos.write("stop", f"SIGTERM to {len(late)} clients still playing", client=None, shadow=0)
        for sim in late:
            try:
                await asyncio.wait_for(sim["process"].wait(), 30)
            except asyncio.TimeoutError:
                sim["process"].kill()
                await sim["process"].wait()

    # --- checks -------------------------------------------------------------------------

    def check(self, name, passed, detail):
        self.checks.append((name, passed, detail))

    def check_health(self):
        try:
            status, body = self.server.get("/healthz")
            health_ok = status == 200 and body.strip() == "ok"
            status, metrics = self.server.get("/metrics")
            metrics_ok = status == 200 and "zelmora_connections" in metrics
        except OSError as error:
            self.check("server healthy", False, f"no answer: {error}")
            return False
        shown = [line for line in metrics.splitlines()
                 if line.startswith(("zelmora_players", "zelmora_rooms", "zelmora_connections{",
                                     "zelmora_protocol_errors_total", "zelmora_http_errors_total",
                                     "zelmora_slow_consumers_closed_total", "zelmora_rate_limited_total"))]
        self.metrics = shown
        self.check("server healthy", health_ok and metrics_ok,
                   f"/healthz {'ok' if health_ok else 'bad'}, /metrics {'ok' if metrics_ok else 'bad'}")
        return health_ok and metrics_ok

    def check_data(self, reports, healthy):
        db = sqlite3.connect(f"file:{os.path.join(self.args.out, 'server.db')}?mode=ro", uri=True)
        missing, lost, keys = [], [], 0
        for report in reports:
            device = report["device"]
            if device is None or not device.get("player"):
                missing.append(str(report["sim"]["index"]))
                continue
            stored = dict(db.execute("SELECT key, value FROM user_data WHERE player_id = ?", (device["player"],)))
            device_lost, device_keys = lost_writes(report["sim"]["index"], device, stored)
            lost += device_lost
            keys += device_keys
        db.close()
        self.figures["accounts checked"] = len(reports) - len(missing)
        self.figures["acknowledged keys checked"] = keys
        self.check("every client reported", not missing, "missing: " + ", ".join(missing) if missing else
                   f"{len(reports)} reports")
        self.check("no acknowledged write lost", not lost,
                   "; ".join(lost[:5]) if lost else f"{keys} keys of {len(reports) - len(missing)} accounts match")

    def check_ledger(self, reports):
        """Every account's balance is the sum of its ledger; each match took
        one stake of each account and paid or refunded it at most once; and
        what a device reports of a finished match is what the server wrote:
        its room's stake and the prize table for its seats and place."""
        db = sqlite3.connect(f"file:{os.path.join(self.args.out, 'server.db')}?mode=ro", uri=True)
        balances = db.execute(
            "SELECT a.player_id, (SELECT value FROM user_data u WHERE u.player_id = a.player_id "
            "AND u.key = 'Coins'), (SELECT COALESCE(SUM(amount), 0) FROM ledger l "
            "WHERE l.player_id = a.player_id), (SELECT COUNT(*) FROM ledger l "
            "WHERE l.player_id = a.player_id) FROM accounts a").fetchall()
        accounts = len(balances)
        wrong = unbalanced_accounts(balances)
        # reference -> account -> reason -> amount (one row each: a unique index)
        matches = collections.defaultdict(lambda: collections.defaultdict(dict))
        by_room = collections.defaultdict(list)  # (room, account) -> its matches' rows
        for player, amount, reason, reference in db.execute(
                "SELECT player_id, amount, reason, reference FROM ledger "
                "WHERE reason IN ('match stake', 'match prize', 'refund') AND reference LIKE 'room %'"):
            matches[reference][player][reason] = amount
        for reference, players in matches.items():
            room = reference.split(" ")[1]
            stakes = {-p["match stake"] for p in players.values() if "match stake" in p}
            if len(stakes) > 1:
                wrong.append(f"{reference}: stakes {sorted(stakes)} differ")
            for player, rows in players.items():
                by_room[(room, player)].append(rows)
                if "match stake" not in rows:
                    wrong.append(f"{reference}: {player} paid out without a stake: {rows}")
                elif "refund" in rows and "match prize" in rows:
                    wrong.append(f"{reference}: {player} both refunded and paid a prize")
        reported = 0
        for report in reports:
            player = (report["device"] or {}).get("player")
            for m in report["matches"]:
                if not player or not m["room"] or m["place"] <= 0:
                    continue
                rows = by_room.get((m["room"], player), [])
                # A room name repeats only across a server restart: the match
                # is the one whose rows agree, if any.
                want = prize_for(m["seats"], m["stake"], m["place"])
                # A match with one seat left is called off: its stake comes back.
                paid = (lambda r: r.get("refund") == m["stake"]) if m["seats"] < 2 else (
                    lambda r: r.get("match prize") == want)
                if not any(r.get("match stake") == -m["stake"] and paid(r) for r in rows):
                    wrong.append(f"client {report['sim']['index']} room {m['room']} ({m['seats']} seats, "
                                 f"place {m['place']}, stake {m['stake']}): the ledger holds {rows}")
                reported += 1
        open_stakes = db.execute("SELECT COUNT(*) FROM open_stakes").fetchone()[0]
        db.close()
        self.figures["ledger: accounts audited"] = accounts
        self.figures["ledger: matches settled"] = len(matches)
        self.figures["ledger: stakes still open"] = open_stakes
        self.check("the ledger sums to every balance and settles each match once", not wrong,
                   "; ".join(wrong[:5]) if wrong else
                   f"{accounts} accounts, {len(matches)} matches, {reported} finishes as reported, "
                   f"{open_stakes} stakes still open")

    def rooms_of(self, reports):
        rooms = collections.defaultdict(list)
        for report in reports:
            for match in report["matches"]:
                key = (match["room"], tuple(match["seat_ids"]))
                rooms[key].append((report["sim"]["index"], match))
        return rooms

    def check_seats(self, reports):
        # Reports of one room name that began within a minute of each other
        # are one match (names only repeat across a server restart).
        by_name = collections.defaultdict(list)
        for report in reports:
            for m in report["matches"]:
                if m["room"] and m["seat_ids"]:
                    by_name[m["room"]].append((m["start_ms"], report["sim"]["index"], tuple(m["seat_ids"])))
        disagree = []
        for room, entries in by_name.items():
            entries.sort()
            group = [entries[0]]
            for entry in entries[1:] + [None]:
                if entry is not None and entry[0] - group[0][0] < 60000:
                    group.append(entry)
                    continue
                views = {seats for _, _, seats in group}
                if len(views) > 1 or any(len(set(seats)) != len(seats) for seats in views):
                    disagree.append(f"room {room}: " + " / ".join(
                        f"client {client} sees {', '.join(seats)}" for _, client, seats in group))
                group = [entry]
        with open(os.path.join(self.args.out, "seats.txt"), "w") as out:
            out.writelines(line + "\n" for line in disagree)
        self.check("the devices of a match agree on its seats", not disagree,
                   f"{len(disagree)} matches (seats.txt): " + "; ".join(disagree[:2]) if disagree else
                   f"{len(by_name)} rooms")

    def check_prizes(self, reports):
        wrong = []
        rooms = self.rooms_of(reports)
        for (room, seats), entries in rooms.items():
            places = [m["place"] for _, m in entries if m["place"] > 0]
            if len(places) != len(set(places)):
                wrong.append(f"room {room}: two devices at one place {places}")
            paid = sum(m["prize"] for _, m in entries)
            if entries and paid > entries[0][1]["seats"] * entries[0][1]["stake"]:
                wrong.append(f"room {room}: paid {paid}, more than the stakes")
            for client, m in entries:
                # A match the device finished without its room (a computer
                # match whose room was lost) is one the server lost and
                # refunded: the device shows what the server stored.
                if not room:
                    continue
                want = prize_for(m["seats"], m["stake"], m["place"])
                if m["prize"] != want:
                    wrong.append(f"client {client} room {room} ({m['seats']} seats, place {m['place']}, "
                                 f"{m['why']}): prize {m['prize']}, table {want}")
        self.figures["rooms"] = len(rooms)
        self.check("every match paid its prize table", not wrong,
                   "; ".join(wrong[:5]) if wrong else f"{sum(len(e) for e in rooms.values())} device reports "
                   f"in {len(rooms)} rooms")

    @staticmethod
    def pace(match):
        wall = (match["end_ms"] - match["start_ms"]) / 1000
        return match.get("device_seconds", 0) / wall if wall > 1 else 0

    def check_gaps(self, reports):
        rooms = self.rooms_of(reports)
        client_of = {r["device"]["player"]: r["sim"]["index"] for r in reports if r["device"]}
        limit = TURN_CLOCK + self.args.gap_slack
        longest, excused, stalls = 0.0, 0, []
        paces = []
        for (room, seats), entries in rooms.items():
            clients = {client_of[s] for s in seats if s in client_of}
            room_paces = [self.pace(m) for _, m in entries if self.pace(m) > 0]
            paces += room_paces
            slowest = min(room_paces) if room_paces else 0
            for client, m in entries:
                longest = max(longest, m["longest_gap"])
                own = self.pace(m)
                for seconds, start_ms, end_ms in m["long_gaps"]:
                    # A slower device in the room takes longer, on this
                    # device's clock, to time a turn out: measure the gap on
                    # the slowest clock in the room.
                    gap = seconds * slowest / own if own > 0 and slowest > 0 else seconds
                    if gap <= limit:
                        continue
                    if self.explained(clients, start_ms, end_ms):
                        excused += 1
                    else:
                        stalls.append(f"client {client} room {room} (seats {', '.join(seats)}; {m['why']}): "
                                      f"{seconds:.1f} device s ({gap:.1f} on the slowest clock) from "
                                      f"{stamp(start_ms)} to {stamp(end_ms)}")
        with open(os.path.join(self.args.out, "stalls.txt"), "w") as out:
            out.writelines(line + "\n" for line in stalls)
        paces.sort()
        self.paces = (f"device seconds per wall second on a board (asked {self.args.speed:g}): "
                      f"min {paces[0]:.1f}, median {paces[len(paces) // 2]:.1f}" if paces else "")
        self.figures["longest turn gap (device s)"] = round(longest, 1)
        self.figures["long gaps explained by a fault"] = excused
        self.check(f"no turn gap past {limit:.0f} s without a fault", not stalls,
                   f"{len(stalls)} stalls (stalls.txt): " + "; ".join(stalls[:3]) if stalls else
                   f"longest gap {longest:.1f} s; {excused} explained by a fault")

    def explained(self, clients, start_ms, end_ms):
        for event in self.chaos.events:
            if event.get("shadow", 0) <= 0:
                continue
            if event["client"] is not None and event["client"] not in clients:
                continue
            # The fault must touch the gap, and the match must have moved on
            # within the fault's shadow: a fault explains a wait, not a match
            # that never recovers.
            shadow_end = event["end_ms"] + event["shadow"] * 1000
            if event["start_ms"] - 2000 <= end_ms <= shadow_end and start_ms <= shadow_end:
                return True
        return False

    def check_memory(self):
        last = self.rss[-1][1] if self.rss else 0
        samples = [(ms, kb) for ms, inc, kb in self.rss if inc == last]
        if len(samples) < 9:
            self.check("server memory flat", False, f"only {len(samples)} samples")
            return
        t0 = samples[0][0]
        warm = [kb for ms, kb in samples if ms - t0 >= self.args.warmup * 1000] or [kb for _, kb in samples]
        third = max(1, len(warm) // 3)
        first = sum(warm[:third]) / third
        final = sum(warm[-third:]) / third
        allowed = first * (1 + self.args.rss_tolerance_pct / 100) + self.args.rss_tolerance_mb * 1024
        all_kb = [kb for _, kb in samples]
        self.rss_summary = (f"{len(self.rss)} samples every {self.args.rss_every:g} s ({len(samples)} of the last "
                            f"server); last server: min {min(all_kb) / 1024:.1f} MiB, max {max(all_kb) / 1024:.1f} "
                            f"MiB; after {self.args.warmup:g} s warm-up: first third {first / 1024:.1f} MiB, last "
                            f"third {final / 1024:.1f} MiB (allowed {allowed / 1024:.1f} MiB)")
        with open(os.path.join(self.args.out, "rss.csv"), "w") as out:
            out.write("ms,server,rss_kb\n")
            for ms, inc, kb in self.rss:
                out.write(f"{ms},{inc},{kb}\n")
        self.check("server memory flat", final <= allowed, self.rss_summary)

    # --- figures -------------------------------------------------------------------------

    def summary(self, reports, wall):
        lines = [f"soak: {self.args.clients} clients, {self.args.duration:.0f} s of play, seed {self.args.seed}, "
                 f"speed {self.args.speed:g}, {wall:.0f} s wall; output in {self.args.out}"]
        kinds = collections.defaultdict(collections.Counter)
        abandoned = collections.Counter()
        searches = collections.Counter()
        disconnects = collections.Counter()
        writes = collections.Counter()
        reconnects = rejoins = 0
        errors = []
        for report in reports:
            for m in report["matches"]:
                label = f"{m['kind']} ({m['seats']} seats)"
                kinds[label]["started"] += 1
                kinds[label]["finished" if m["finished"] else "abandoned"] += 1
                if not m["finished"]:
                    abandoned[m["why"]] += 1
                rejoins += m["rejoins"]
            device = report["device"] or {}
            for why, n in device.get("searches_abandoned", {}).items():
                searches[why] += n
            for cause, n in device.get("disconnects", {}).items():
                disconnects[cause] += n
            reconnects += device.get("reconnects", 0)
            for k in ("sent", "acked", "failed"):
                writes[k] += device.get("writes_" + k, 0)
            if device.get("error"):
                errors.append(f"client {report['sim']['index']}: {device['error']}")
            if report["exit"] not in (0, None):
                errors.append(f"client {report['sim']['index']} exit {report['exit']}")
        lines.append("matches (started / finished / abandoned):")
        for label in sorted(kinds):
            c = kinds[label]
            lines.append(f"  {label}: {c['started']} / {c['finished']} / {c['abandoned']}")
        total = sum(c["started"] for c in kinds.values())
        done = sum(c["finished"] for c in kinds.values())
        lines.append(f"  all: {total} / {done} / {total - done}")
        if abandoned:
            lines.append("abandoned matches by reason: " + ", ".join(f"{k}: {v}" for k, v in sorted(abandoned.items())))
        if searches:
            lines.append("searches given up: " + ", ".join(f"{k}: {v}" for k, v in sorted(searches.items())))
        lines.append(f"chaos: {self.figures['drops']} drops ({self.figures['connections cut']} connections cut), "
                     f"{self.figures['pauses']} pauses ({self.args.pause_min:g}-{self.args.pause_max:g} s), "
                     f"{self.figures['restarts']} server restarts (SIGKILL), {self.figures['delays']} delays "
                     f"({self.args.delay_min_ms}-{self.args.delay_max_ms} ms)")
        lines.append(f"room connections lost: {sum(disconnects.values())} ("
                     + ", ".join(f"{k}: {v}" for k, v in sorted(disconnects.items())) + f"), reconnections: "
                     f"{reconnects}, rejoins of a running match: {rejoins}")
        lines.append(f"data writes: {writes['sent']} sent, {writes['acked']} acknowledged, {writes['failed']} failed "
                     f"(not acknowledged)")
        for name in ("accounts checked", "acknowledged keys checked", "rooms", "longest turn gap (device s)",
                     "long gaps explained by a fault", "clients stopped at the drain limit"):
            lines.append(f"{name}: {self.figures[name]}")
        if getattr(self, "paces", None):
            lines.append(self.paces)
        if getattr(self, "metrics", None):
            lines.append("metrics at the end: " + "; ".join(self.metrics))
        if errors:
            lines.append("client errors: " + "; ".join(errors[:10]))
        crashed = [f"client {r['sim']['index']} ({r['exit']})" for r in reports
                   if r["exit"] not in (0, 2)]  # 2: the device's own report says why
        self.check("no client crashed or hung", not crashed,
                   ", ".join(crashed) if crashed else "every client ended by itself or on SIGTERM")
        self.check("matches finished", done > 0, f"{done} of {total}")
        known = [KNOWN_FAULTS[k] for k in self.args.known_fault]
        passed = failed = tolerated = 0
        lines.append("checks:")
        for name, ok, detail in self.checks:
            verdict = "PASS" if ok else "KNOWN" if any(k in name for k in known) else "FAIL"
            passed += verdict == "PASS"
            failed += verdict == "FAIL"
            tolerated += verdict == "KNOWN"
            lines.append(f"  {verdict} {name}: {detail}")
        lines.append(f"checks: {passed} passed, {failed} failed"
                     + (f", {tolerated} failed as a known open fault" if tolerated else ""))
        text = "\n".join(lines) + "\n"
        sys.stdout.write(text)
        with open(os.path.join(self.args.out, "summary.txt"), "w") as out:
            out.write(text)
        return 0 if failed == 0 else 1


# Checks that --known-fault may tolerate, by the words of their names: an open
# fault that is written down should not make every short run a lottery.
KNOWN_FAULTS = {"seats": "agree on its seats", "gaps": "no turn gap", "prizes": "prize table"}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--server-bin", required=True)
    parser.add_argument("--sim-bin", required=True)
    parser.add_argument("--out", required=True, help="folder for logs, the database and the summary")
    parser.add_argument("--duration", type=float, default=600, help="seconds of play (default 600)")
    parser.add_argument("--clients", type=int, default=40)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--speed", type=float, default=30, help="device seconds per wall second on a board")
    parser.add_argument("--stake", type=int, default=100)
    parser.add_argument("--stagger", type=float, default=0.1, help="seconds between client starts")
    parser.add_argument("--drain", type=float, default=150,
                        help="seconds the matches under way at the end may take to finish")
    parser.add_argument("--drop-every", type=float, default=15, help="mean seconds between drops (0: none)")
    parser.add_argument("--pause-every", type=float, default=20, help="mean seconds between pauses (0: none)")
    parser.add_argument("--pause-min", type=float, default=4)
    parser.add_argument("--pause-max", type=float, default=10)
    parser.add_argument("--delay-every", type=float, default=15, help="mean seconds between delays (0: none)")
    parser.add_argument("--delay-min-ms", type=int, default=20)
    parser.add_argument("--delay-max-ms", type=int, default=150)
    parser.add_argument("--restart-at", type=float, default=0.4,
                        help="share of the duration at which the server is killed and restarted (0: never)")
    parser.add_argument("--gap-slack", type=float, default=5, help="device seconds allowed past a turn clock")
    parser.add_argument("--rss-every", type=float, default=2)
    parser.add_argument("--warmup", type=float, default=30, help="seconds of a server's samples left out")
    parser.add_argument("--rss-tolerance-pct", type=float, default=10)
    parser.add_argument("--rss-tolerance-mb", type=float, default=4)
    parser.add_argument("--known-fault", action="append", default=[], choices=sorted(KNOWN_FAULTS),
                        help="report this check's failure as a known open fault instead of failing "
                             "the run (repeatable)")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    # A folder used before starts empty: a kept database would carry the same
    # seeded guests' accounts over.
    for name in ("clients", "codes"):
        shutil.rmtree(os.path.join(args.out, name), ignore_errors=True)
    for name in ("server.db", "server.db-wal", "server.db-shm", "server.db.key", "server.log", "chaos.log",
                 "summary.txt", "rss.csv", "stalls.txt", "seats.txt"):
        try:
            os.remove(os.path.join(args.out, name))
        except FileNotFoundError:
            pass
    # A stopped device whose process group loses its last link to the session
    # gets SIGHUP from the kernel; the devices inherit this ignore.
    signal.signal(signal.SIGHUP, signal.SIG_IGN)
    soak = Soak(args)
    try:
        code = asyncio.run(soak.run())
    finally:
        for sim in soak.sims:
            if sim["process"].returncode is None:
                try:
                    sim["process"].kill()
                except ProcessLookupError:
                    pass
        if soak.server.process and soak.server.process.returncode is None:
            try:
                soak.server.process.kill()
            except ProcessLookupError:
                pass
    sys.exit(code)


if __name__ == "__main__":
    main()
