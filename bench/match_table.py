#!/usr/bin/env python3
"""Whole matches of one computer level against another, in both modes and from both sides, one run at a
time: the README's table of matches won with their 95% intervals, and the points per hand.

Each run is `quindora --simulate N --matches --mode M --we W --they T --seed S`; the same seed deals the
same cards whatever the players think, so the two runs of a mode (the level as WE, then as THEY) play the
same deals from opposite seats.

Usage: bench/match_table.py QUINDORA --level expert --against strong [--matches 500] [--seed 1]
       [--timeout SECONDS]
"""
import argparse
import json
import subprocess
import sys


def run(binary, matches, mode, we, they, seed, timeout):
    command = [binary, "--simulate", str(matches), "--matches", "--mode", mode, "--we", we, "--they", they,
               "--seed", str(seed)]
    out = subprocess.run(command, check=True, capture_output=True, text=True, timeout=timeout).stdout
    hands = []
    summary = None
    for line in out.splitlines():
        record = json.loads(line)
        if record["type"] == "hand":
            hands.append(record["we"]["points"] - record["they"]["points"])
        elif record["type"] == "summary":
            summary = record
    return " ".join(command[1:]), summary, hands


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("quindora")
    parser.add_argument("--level", default="expert")
    parser.add_argument("--against", default="strong")
    parser.add_argument("--matches", type=int, default=500)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--timeout", type=float, default=6 * 3600)
    args = parser.parse_args()
    print("| Mode | side | matches won | 95% interval | hands won : lost | points per hand |")
    print("|---|---|---|---|---|---|")
    for mode in ("quindora", "velmo"):
        for side in ("WE", "THEY"):
            we, they = (args.level, args.against) if side == "WE" else (args.against, args.level)
            command, s, hands = run(args.quindora, args.matches, mode, we, they, args.seed, args.timeout)
            won = s["we_matches"] if side == "WE" else s["they_matches"]
            share = won / s["matches"]
            low, high = s["we_match_share_95"] if side == "WE" else [1 - x for x in reversed(s["we_match_share_95"])]
            mine, theirs = (s["we_hands"], s["they_hands"]) if side == "WE" else (s["they_hands"], s["we_hands"])
            sign = 1 if side == "WE" else -1
            points = sign * sum(hands) / max(len(hands), 1)
            print(f"| {mode.capitalize()} | {side} | {100 * share:.1f}% ({won} of {s['matches']}) | "
                  f"{100 * low:.1f}% - {100 * high:.1f}% | {mine} : {theirs} | {points:+.2f} |", flush=True)
            print(f"  ({command}; {s['seconds']:.0f} s)", file=sys.stderr, flush=True)


if __name__ == "__main__":
    main()
