#!/usr/bin/env python3
"""Replays the JSON lines of `--simulate --log-plays` or `--serve --log-plays` through the card rules, written
here again from the rules themselves, and reports every line that breaks them: each hand's 40 cards each in
exactly one place, every capture one the rules allow, sweeps, remainders and taken-card counts as logged.

Usage: replay_log.py LOG [--mode quindora|velmo]; exits 1 with the faults when there are any."""
import json
import sys
from itertools import combinations

PACK = [c for c in range(52) if not 28 <= c < 40]


def value(code):
    rank = code // 4 + 1
    return rank if rank <= 7 else rank - 3  # J 8, Q 9, K 10


def capture_faults(card, table, taken, aces):
    v = value(card)
    values = [value(c) for c in table]
    if any(c not in table for c in taken) or len(set(taken)) != len(taken):
        return "takes cards that are not on the table"
    if aces and v == 1 and table:
        return None if sorted(taken) == sorted(table) else "the ace must take the whole table"
    if not taken:
        for n in range(1, 5):
            if any(sum(s) == v for s in combinations(values, n)):
                return "could take but laid the card down"
        return None
    if sum(value(c) for c in taken) != v:
        return "the taken cards do not add up to the card"
    if len(taken) > 1 and v in values:
        return "took a sum while a single card of the value lay there"
    return None


def check(lines, aces_default=True):
    faults = []
    hands = {}
    for number, line in enumerate(lines, 1):
        rec = json.loads(line)
        key = (rec.get("table_no", 0), rec.get("hand"))
        if rec["type"] in ("play", "remainders", "hand"):
            hands.setdefault(key, []).append((number, rec))
    for (table, hand), recs in sorted(hands.items()):
        where = f"table {table} hand {hand}"
        plays = [r for _, r in recs if r["type"] == "play"]
        ends = [r for _, r in recs if r["type"] == "hand"]
        rems = [r for _, r in recs if r["type"] == "remainders"]
        if len(ends) != 1:
            faults.append(f"{where}: {len(ends)} hand lines")
            continue
        end = ends[0]
        aces = end.get("mode", "quindora" if aces_default else "velmo") == "quindora"
        if [p["n"] for p in plays] != list(range(1, 37)):
            faults.append(f"{where}: plays are not numbered 1..36")
            continue
        seen = set(plays[0]["table"])
        if len(plays[0]["table"]) != 4:
            faults.append(f"{where}: the first play does not find four table cards")
        table_now = list(plays[0]["table"])
        piles = {"we": [], "they": []}
        sweeps = {"we": 0, "they": 0}
        last_taker = None
        for p in plays:
            side = "we" if p["seat"] % 2 == 0 else "they"
            expected_seat = (end["first"] + p["n"] - 1) % 4
            if p["seat"] != expected_seat:
                faults.append(f"{where} play {p['n']}: seat {p['seat']} played, seat {expected_seat} was on turn")
            if p["table"] != table_now:
                faults.append(f"{where} play {p['n']}: the table is not what the plays before left")
            if p["card"] in seen or p["card"] not in PACK:
                faults.append(f"{where} play {p['n']}: card {p['card']} was seen already or is not in the pack")
            seen.add(p["card"])
            why = capture_faults(p["card"], p["table"], p["taken"], aces)
            if why:
                faults.append(f"{where} play {p['n']}: {why}")
            sweep = bool(p["taken"]) and len(p["taken"]) == len(p["table"]) and p["n"] != 36 and not (
                aces and value(p["card"]) == 1)
            if sweep != p["sweep"]:
                faults.append(f"{where} play {p['n']}: sweep logged {p['sweep']}, the rules say {sweep}")
            if p["taken"]:
                table_now = [c for c in table_now if c not in p["taken"]]
                piles[side] += p["taken"] + [p["card"]]
                sweeps[side] += sweep
                last_taker = side
            else:
                table_now.append(p["card"])
        if len(seen) != 40:
            faults.append(f"{where}: {len(seen)} different cards instead of 40")
        if table_now:
            if len(rems) != 1 or sorted(rems[0]["cards"]) != sorted(table_now):
                faults.append(f"{where}: the remainders are not the cards left on the table")
            elif last_taker and rems[0]["side"] != last_taker:
                faults.append(f"{where}: the remainders went to the side that did not take last")
            else:
                piles[rems[0]["side"]] += rems[0]["cards"]
        for side in ("we", "they"):
            cards = piles[side]
            logged = end[side]
            if logged["cards"] != len(cards):
                faults.append(f"{where}: {side} took {len(cards)} cards, the hand line says {logged['cards']}")
            if logged["coins"] != sum(1 for c in cards if c % 4 == 1):
                faults.append(f"{where}: {side}'s coins differ from its pile")
            if logged["seven"] != (1 if 25 in cards else 0):
                faults.append(f"{where}: {side}'s seven of coins differs from its pile")
            if logged["sweeps"] != sweeps[side]:
                faults.append(f"{where}: {side}'s sweeps differ from its plays")
    return faults, len(hands)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    with open(sys.argv[1]) as f:
        lines = [l for l in f if l.strip()]
    faults, hands = check(lines)
    for fault in faults:
        print(fault)
    print(f"{hands} hands replayed, {len(faults)} faults")
    return 1 if faults or hands == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
