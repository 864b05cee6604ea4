"""What scripts/soak.py and scripts/cluster_soak.py both check at the end of a
run: the devices' own reports, every acknowledged write against what was
stored, and every account's balance against its ledger. Each soak reads the
rows from its own store (SQLite or PostgreSQL) and hands them here.
"""

import json

# Player-data keys the server settles from the ledger and the match
# outcomes; a client's write of one may be followed by the server's.
SERVER_SETTLED_KEYS = {"Coins", "GamesPlayed", "TotalEarnings", "TwoPlayerWins", "FourPlayerWins"}


def read_reports(sims):
    """One report per device: its sim entry, its exit status, the matches it
    printed (match-json lines) and its last device summary (device-json,
    None when it printed none)."""
    reports = []
    for sim in sims:
        report = dict(sim=sim, matches=[], device=None, exit=sim["process"].returncode)
        with open(sim["base"] + ".out", errors="replace") as out:
            for line in out:
                if line.startswith("match-json: "):
                    report["matches"].append(json.loads(line[len("match-json: "):]))
                elif line.startswith("device-json: "):
                    report["device"] = json.loads(line[len("device-json: "):])
        reports.append(report)
    return reports


def lost_writes(client, device, stored):
    """The acknowledged writes of one device that `stored` (key -> value of
    its account) no longer holds, and how many keys were checked. A key
    passes with its acknowledged value or any value written after it; a key
    never acknowledged passes while it is not stored at all."""
    lost, keys = [], 0
    for key, entry in device["keys"].items():
        # The server moves these after any write (stakes, prizes, refunds):
        # the ledger check answers for them.
        if key in SERVER_SETTLED_KEYS:
            continue
        keys += 1
        allowed = list(entry["later"])
        if entry["acked"] is not None:
            allowed.append(entry["acked"])
        elif key not in stored:
            continue  # never acknowledged and never stored
        if stored.get(key) not in allowed:
            lost.append(f"client {client} {key}: stored {stored.get(key)!r}, "
                        f"acknowledged {entry['acked']!r}, later {entry['later'][-3:]}")
    return lost, keys


def counted_balance(stored):
    """An account's balance as the server counts it: a missing or unreadable
    Coins value is 0."""
    return int(stored) if stored is not None and stored.lstrip("-").isdigit() else 0


def unbalanced_accounts(rows):
    """The accounts whose balance is not the sum of their ledger, from rows
    of (player, stored Coins or None, ledger sum, ledger rows)."""
    return [f"account {player}: balance {balance}, ledger sum {total} over {count} rows"
            for player, balance, total, count in rows if counted_balance(balance) != int(total)]
