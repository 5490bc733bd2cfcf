#!/usr/bin/env python3
"""A whole match over loopback between real processes: `quindora --serve --fast --stop-after 1 --log-plays` and
four `quindora --join --bot` clients. The server's log is replayed through the rules (replay_log.py), every
client must end well with no picture out of step, and the --join errors must say what went wrong. A table no
one joins plays exactly the simulator's match for the same seed. Every process is bounded in time.

Usage: bot_match.py PATH/TO/quindora"""
import json
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import replay_log  # noqa: E402

GAME = sys.argv[1] if len(sys.argv) > 1 else "quindora"
ENV = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
failures = []


def fail(text):
    failures.append(text)
    print("FAIL:", text)


def start_server(*extra):
    server = subprocess.Popen([GAME, "--serve", "--port", "0", "--fast", "--log-plays", *extra],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=ENV)
    line = server.stderr.readline()  # "quindora: table 1 at HOST:PORT, code CODE"
    found = re.search(r":(\d+), code (\w+)", line)
    if not found:
        server.kill()
        raise SystemExit(f"the server said no address: {line!r}")
    return server, int(found.group(1)), found.group(2)


def whole_match():
    server, port, code = start_server("--seed", "21", "--stop-after", "1")
    bots = [subprocess.Popen([GAME, "--join", f"127.0.0.1:{port}", "--code", code, "--bot", "--name", f"bot{i}"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=ENV)
            for i in range(4)]
    try:
        log, server_err = server.communicate(timeout=120)
        ends = [b.communicate(timeout=30) for b in bots]
    except subprocess.TimeoutExpired:
        for p in [server, *bots]:
            p.kill()
        fail("the match did not end within its time")
        return
    if server.returncode != 0:
        fail(f"the server ended with {server.returncode}: {server_err}")
    seats = set()
    for bot, (out, err) in zip(bots, ends):
        if bot.returncode != 0:
            fail(f"a bot ended with {bot.returncode}: {err.strip()}")
            continue
        report = json.loads(out.strip().splitlines()[-1])
        seats.add(report["seat"])
        if report["desyncs"] != 0 or report["checked"] <= 36 or report["matches"] != 1:
            fail(f"a bot's picture: {report}")
    if seats != {0, 1, 2, 3}:
        fail(f"the bots sat at {sorted(seats)}")
    faults, hands = replay_log.check([l for l in log.splitlines() if l.strip()])
    for f in faults:
        fail(f"replay: {f}")
    if hands < 2:
        fail(f"only {hands} hands in the server's log")
    print(f"whole match: {hands} hands replayed, 4 bots in step")


def empty_table_plays_the_simulators_match():
    server, port, code = start_server("--seed", "5", "--stop-after", "1", "--start-after", "0.01")
    try:
        log, _ = server.communicate(timeout=120)
    except subprocess.TimeoutExpired:
        server.kill()
        fail("the empty table did not finish its match")
        return
    sim = subprocess.run([GAME, "--simulate", "1", "--matches", "--seed", "5", "--log-plays"],
                         capture_output=True, text=True, env=ENV, timeout=120).stdout
    # The record ends with a summary as the simulator's does; only the run's own timings may differ.
    timings = ("frames", "seconds", "hands_per_second")
    def without_timings(line):
        record = json.loads(line)
        return {k: v for k, v in record.items() if k not in timings} if record.get("type") == "summary" else record
    served = [without_timings(l) for l in log.splitlines() if l.strip()]
    simulated = [without_timings(l) for l in sim.splitlines() if l.strip()]
    if not served or served[-1].get("type") != "summary":
        fail("the server's record of the match does not end with a summary line")
    if served != simulated:
        fail("a table of computer seats did not play the simulator's match for the same seed")
    else:
        print(f"empty table: the simulator's {len(simulated)} lines, summary included")


def several_tables():
    server, port, code = start_server("--seed", "9", "--stop-after", "1", "--start-after", "0.01", "--tables", "2")
    try:
        log, _ = server.communicate(timeout=120)
    except subprocess.TimeoutExpired:
        server.kill()
        fail("two tables did not finish their matches")
        return
    lines = [l for l in log.splitlines() if l.strip()]
    if not lines or json.loads(lines[-1]).get("type") != "summary":
        fail("two tables' record does not end with one summary line")
    lines = [l for l in lines if json.loads(l).get("type") != "summary"]
    numbers = {json.loads(l).get("table_no") for l in lines}
    if numbers != {1, 2}:
        fail(f"the lines of two tables carry table numbers {numbers}")
    faults, hands = replay_log.check(lines)
    for f in faults:
        fail(f"replay of two tables: {f}")
    print(f"two tables: {hands} hands replayed")


def join_errors():
    server, port, code = start_server("--seed", "1")
    cases = [
        (["--join", f"127.0.0.1:{port}", "--code", "WRONG1", "--bot"], 1, "wrong table code"),
        (["--join", f"127.0.0.1:{port}", "--code", code, "--bot", "--seat", "7"], 2, "--seat must be"),
        # Without --bot a player sits at the table in the game window (SDL's dummy driver here) and plays.
        (["--join", f"127.0.0.1:{port}", "--code", code, "--frames", "1"], 0, ""),
        (["--join", "127.0.0.1", "--bot"], 2, "needs --code"),
    ]
    taken = subprocess.run([GAME, "--serve", "--port", str(port)], capture_output=True, text=True, env=ENV,
                           timeout=30)
    if taken.returncode != 1 or "cannot listen on port" not in taken.stderr:
        fail(f"a second server on a port in use: status {taken.returncode}, said {taken.stderr.strip()!r}")
    try:
        for args, status, words in cases:
            run = subprocess.run([GAME, *args], capture_output=True, text=True, env=ENV, timeout=30)
            if run.returncode != status or words not in run.stderr:
                fail(f"{' '.join(args)}: status {run.returncode}, said {run.stderr.strip()!r}")
    finally:
        server.terminate()
        server.wait(timeout=10)
    if server.returncode != 0:
        fail(f"a server stopped with SIGTERM ended with {server.returncode}")
    print("join errors: checked")


whole_match()
empty_table_plays_the_simulators_match()
several_tables()
join_errors()
sys.exit(1 if failures else 0)
