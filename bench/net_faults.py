#!/usr/bin/env python3
"""The long fault run: whole matches of four network bots per table against `quindora --serve --fast`
through the link-fault proxy (delay, loss, reordering and cut connections), counting desynchronised
pictures, lost or doubled plays and crashes. The goal is 0 of each.

Usage: bench/net_faults.py BUILD_DIR [--proxy PATH] [--tables 10] [--matches 10] [--delay 100]
                           [--drop 0.02] [--reorder 0.05] [--cut-every 15] [--cut-min 500] [--cut-max 8000]
                           [--silence 3] [--seed 1] [--max-minutes 60]

--tables T tables play --matches M matches each (T x M matches in all, 100 by default), four
`quindora --join --bot` per table, every datagram through one `quindora-link-proxy` (from BUILD_DIR unless
--proxy names it). Every --cut-every seconds (on average) one client's link is cut both ways for
--cut-min..--cut-max ms: the short cuts are bridged by resending, the ones longer than the server's
silence time-out (--silence) drop the seat, the computer plays it, and the bot takes it back with its
token within the 30-second rejoin window.

Counted:
- desynchronised pictures: each bot prints one JSON line at its end with the plays whose digest it
  checked against the table's and how many differed;
- lost or doubled plays: the server's --log-plays lines; every hand of every table must carry the plays
  numbered 1..36, once each and in order;
- crashes: any process ended by a signal, and any non-zero exit (told apart in the report).
Everything is on 127.0.0.1 and every process is stopped by --max-minutes at the latest.
"""
import argparse
import json
import os
import random
import re
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

CODE = "F"


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def first_table_key(pairs):
    """A play line carries "table" twice when the server holds several tables: first the table's number,
    then the cards on the table. The number is kept under "table_no"."""
    out = {}
    for k, v in pairs:
        if k == "table" and isinstance(v, int) and "table_no" not in out:
            out["table_no"] = v
        else:
            out[k] = v
    return out


def check_plays(lines, tables):
    """Per table, the plays between two hand summaries must be numbered 1..36 once each, in order.
    Returns (hands checked, lost plays, doubled plays, out-of-order hands, problems)."""
    current = {t: [] for t in range(1, tables + 1)}
    hands = lost = doubled = disorder = 0
    problems = []
    for line in lines:
        try:
            rec = json.loads(line, object_pairs_hook=first_table_key)
        except ValueError:
            continue
        table = rec.get("table_no", rec.get("table") if isinstance(rec.get("table"), int) else 1)
        if rec.get("type") == "play":
            current.setdefault(table, []).append(rec.get("n"))
        elif rec.get("type") == "hand":
            ns = current.get(table, [])
            hands += 1
            missing = sorted(set(range(1, 37)) - set(ns))
            extra = len(ns) - len(set(ns)) + len([n for n in set(ns) if not (isinstance(n, int) and 1 <= n <= 36)])
            lost += len(missing)
            doubled += extra
            if ns != sorted(ns):
                disorder += 1
            if (missing or extra or ns != sorted(ns)) and len(problems) < 5:
                problems.append(f"table {table} hand {rec.get('hand')}: missing {missing}, plays {ns}")
            current[table] = []
    for table, ns in current.items():
        if ns:
            # A hand cut off by the server's end: only a fault when the server did not finish its matches.
            problems.append(f"table {table}: {len(ns)} plays after its last hand")
    return hands, lost, doubled, disorder, problems


def describe_exit(code):
    return f"signal {signal.Signals(-code).name}" if code < 0 else f"exit {code}"


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("build")
    p.add_argument("--proxy", help="the quindora-link-proxy command (default: BUILD_DIR/quindora-link-proxy)")
    p.add_argument("--tables", type=int, default=10)
    p.add_argument("--matches", type=int, default=10, help="matches per table")
    p.add_argument("--delay", type=int, default=100, help="ms added each way")
    p.add_argument("--drop", type=float, default=0.02)
    p.add_argument("--reorder", type=float, default=0.05)
    p.add_argument("--cut-every", type=float, default=15, help="seconds between cuts, on average")
    p.add_argument("--cut-min", type=int, default=500, help="ms")
    p.add_argument("--cut-max", type=int, default=8000, help="ms (keep it well below the 30 s rejoin window)")
    p.add_argument("--silence", type=float, default=3, help="the server's silence time-out, seconds")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--max-minutes", type=float, default=60)
    p.add_argument("--keep", help="a folder to keep the server's log and the bots' output in")
    args = p.parse_args()

    game = os.path.join(args.build, "quindora")
    proxy_exe = args.proxy or os.path.join(args.build, "quindora-link-proxy")
    for exe in (game, proxy_exe):
        if not os.access(exe, os.X_OK):
            raise SystemExit(f"net_faults.py: no {exe} (build the game and the tests, or give --proxy)")
    if not 0 < args.cut_max < 30000:
        raise SystemExit("net_faults.py: --cut-max must be shorter than the 30-second rejoin window")
    limit = args.max_minutes * 60
    started = time.monotonic()
    rng = random.Random(args.seed)
    work = args.keep or tempfile.mkdtemp(prefix="quindora-faults-")
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    procs = []

    # The server: its plays' JSON lines on standard output, its table lines on standard error.
    port = free_udp_port()
    server_log = open(os.path.join(work, "plays.jsonl"), "w")
    server = subprocess.Popen([game, "--serve", "--fast", "--tables", str(args.tables), "--code", CODE,
                               "--port", str(port), "--seed", str(args.seed), "--stop-after", str(args.matches),
                               "--log-plays", "--max-per-address", str(4 * args.tables + 8),
                               "--silence", str(args.silence)],
                              stdout=server_log, stderr=subprocess.PIPE, text=True, env=env)
    procs.append(server)
    opened = 0
    while opened < args.tables:
        line = server.stderr.readline()
        if not line:
            raise SystemExit("net_faults.py: the server ended before opening its tables")
        opened += bool(re.match(r"quindora: table \d+ at ", line))
    server_err = []
    threading.Thread(target=lambda: server_err.extend(server.stderr), daemon=True).start()

    # The proxy, with its cuts drawn in advance over the whole run.
    cuts = []
    at = 0.0
    while at < limit:
        at += rng.uniform(0.5, 1.5) * args.cut_every
        cuts += ["--cut", f"{int(at * 1000)}:{rng.randint(args.cut_min, args.cut_max)}:"
                          f"{rng.randrange(4 * args.tables)}"]
    proxy_log = os.path.join(work, "proxy.log")
    proxy = subprocess.Popen([proxy_exe, "--to", str(port), "--delay", str(args.delay), "--drop", str(args.drop),
                              "--reorder", str(args.reorder), "--seed", str(args.seed),
                              "--max-seconds", str(int(limit) + 60), "--log", proxy_log] + cuts,
                             stdout=subprocess.PIPE, text=True)
    procs.append(proxy)
    m = re.match(r"listening on (\S+):(\d+)", proxy.stdout.readline())
    if not m:
        for q in procs:
            q.kill()
        raise SystemExit("net_faults.py: the proxy did not start")
    through = int(m.group(2))

    bots = []
    for t in range(1, args.tables + 1):
        for s in range(4):
            out = open(os.path.join(work, f"bot-{t}-{s}.out"), "w+")
            err = open(os.path.join(work, f"bot-{t}-{s}.err"), "w+")
            bot = subprocess.Popen([game, "--join", f"127.0.0.1:{through}", "--code", f"{CODE}{t}", "--bot",
                                    "--name", f"T{t}S{s}", "--seat", str(s)],
                                   stdout=out, stderr=err, text=True, env=env)
            bots.append((t, s, bot, out, err))
            procs.append(bot)
    print(f"{args.tables} tables x {args.matches} matches, {len(bots)} bots through the proxy "
          f"({args.delay} ms, {args.drop:.0%} lost, {args.reorder:.0%} reordered, a cut every ~{args.cut_every:g} s "
          f"of {args.cut_min}..{args.cut_max} ms); files in {work}", flush=True)

    # Waits for the server to finish its matches, then for the bots to see the tables end.
    timed_out = False
    while server.poll() is None:
        if time.monotonic() - started > limit:
            timed_out = True
            server.send_signal(signal.SIGTERM)
            break
        time.sleep(1)
    try:
        server.wait(30)
    except subprocess.TimeoutExpired:
        server.kill()
        server.wait()
    for t, s, bot, out, err in bots:
        try:
            bot.wait(max(5, 60 - (time.monotonic() - started - limit)) if timed_out else 60)
        except subprocess.TimeoutExpired:
            bot.kill()
            bot.wait()
    proxy.send_signal(signal.SIGTERM)
    try:
        proxy.wait(10)
    except subprocess.TimeoutExpired:
        proxy.kill()
        proxy.wait()
    server_log.close()
    with open(os.path.join(work, "server.err"), "w") as f:
        f.writelines(server_err)
    elapsed = time.monotonic() - started

    checked = desyncs = reports = missed_end = 0
    matches_seen = []
    rec_matches = {}
    exits = []
    for t, s, bot, out, err in bots:
        out.seek(0)
        for line in out:
            try:
                rec = json.loads(line)
            except ValueError:
                continue
            if rec.get("type") == "bot":
                reports += 1
                rec_matches[(t, s)] = rec.get("matches", 0)
                checked += rec.get("checked", 0)
                desyncs += rec.get("desyncs", 0)
                if s == 0:
                    matches_seen.append(rec.get("matches", 0))
        if bot.returncode != 0:
            err.seek(0)
            why = err.read().strip()
            exits.append(f"bot T{t}S{s}: {describe_exit(bot.returncode)} {why[-200:]}")
            # Cut while the server said goodbye: it played every match but never heard the table end.
            if (bot.returncode == 1 and server.returncode == 0 and "could not get back" in why
                    and rec_matches.get((t, s)) == args.matches):
                missed_end += 1
    if server.returncode != 0:
        exits.append(f"server: {describe_exit(server.returncode)} {''.join(server_err)[-200:]}")
    if proxy.returncode not in (0, -signal.SIGTERM):
        exits.append(f"proxy: {describe_exit(proxy.returncode)}")
    signals = [e for e in exits if "signal" in e.split(":", 1)[1][:8]]

    with open(os.path.join(work, "plays.jsonl")) as f:
        hands, lost, doubled, disorder, problems = check_plays(f, args.tables)

    result = {
        "type": "net_faults", "tables": args.tables, "matches_per_table": args.matches,
        "matches_asked": args.tables * args.matches, "matches_seen_by_bots": sum(matches_seen),
        "hands": hands, "elapsed_s": round(elapsed, 1), "timed_out": timed_out, "cuts_planned": len(cuts) // 2,
        "digests_checked": checked, "desyncs": desyncs, "bot_reports": reports, "lost_plays": lost,
        "doubled_plays": doubled, "hands_out_of_order": disorder, "crashes": len(signals),
        "nonzero_exits": len(exits) - len(signals), "missed_table_end": missed_end,
    }
    print(json.dumps(result))
    for line in exits[:10] + problems[:10]:
        print("  " + line)
    with open(proxy_log) as f:
        tail = f.read().strip().splitlines()
    print(f"  proxy: {len(tail)} lines of counts in {proxy_log}")
    bad = (desyncs or lost or doubled or disorder or exits or timed_out or reports != len(bots)
           or checked == 0 or problems)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
