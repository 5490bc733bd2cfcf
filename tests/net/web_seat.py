#!/usr/bin/env python3
"""A browser's seat at a real table: `quindora --serve --fast` with three `--join --bot` clients and one
WebSocket client (quindora_web_bot) plays a whole match, replayed through the rules; the link line follows
the address line; the web module is loaded by a table that opens its web side and by nothing else.
Everything on loopback, every process bounded in time.

Usage: web_seat.py PATH/TO/quindora PATH/TO/quindora_web_bot"""
import json
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import replay_log  # noqa: E402

GAME = sys.argv[1]
WEB_BOT = sys.argv[2]
ENV = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
failures = []


def fail(text):
    failures.append(text)
    print("FAIL:", text)


def whole_match():
    server = subprocess.Popen([GAME, "--serve", "--port", "0", "--web-port", "0", "--fast", "--log-plays",
                               "--seed", "8", "--stop-after", "1"],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=ENV)
    first, second = server.stderr.readline(), server.stderr.readline()
    table = re.match(r"quindora: table 1 at \S+:(\d+), code (\w+)$", first)
    link = re.match(r"quindora: browser link: http://\S+:(\d+)/\?code=(\w+)$", second)
    if not table or not link or link.group(2) != table.group(2):
        server.kill()
        fail(f"the server's first lines: {first!r} {second!r}")
        return
    port, code, web_port = int(table.group(1)), table.group(2), int(link.group(1))
    bots = [subprocess.Popen([GAME, "--join", f"127.0.0.1:{port}", "--code", code, "--bot", "--name", f"bot{i}"],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=ENV) for i in range(3)]
    browser = subprocess.Popen([WEB_BOT, str(web_port), code, "browser", "100"], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    try:
        log, server_err = server.communicate(timeout=120)
        ends = [p.communicate(timeout=30) for p in [*bots, browser]]
    except subprocess.TimeoutExpired:
        for p in [server, *bots, browser]:
            p.kill()
        fail("the match did not end within its time")
        return
    if server.returncode != 0:
        fail(f"the server ended with {server.returncode}: {server_err}")
    for p, (out, err) in zip(bots, ends):
        if p.returncode != 0:
            fail(f"a bot ended with {p.returncode}: {err.strip()}")
    out, err = ends[-1]
    try:
        report = json.loads(out.strip().splitlines()[-1])
    except (IndexError, ValueError):
        fail(f"the browser seat said nothing readable: {out!r} {err!r}")
        return
    if browser.returncode != 0 or report["desyncs"] != 0 or report["checked"] <= 36 or report["matches"] != 1 \
            or report["hidden"] != 0 or report["seat"] not in range(4):
        fail(f"the browser seat: {report}")
    faults, hands = replay_log.check([line for line in log.splitlines() if line.strip()])
    for f in faults:
        fail(f"replay: {f}")
    print(f"whole match with a browser seat: {hands} hands replayed, browser at seat {report['seat']}")


def loads_web_module(args):
    """Whether a run that ends by itself loads the web module, as the dynamic loader tells it."""
    env = dict(ENV, LD_DEBUG="files")
    run = subprocess.run([GAME, *args], capture_output=True, text=True, env=env, timeout=120)
    if run.returncode != 0:
        fail(f"quindora {' '.join(args)} ended with {run.returncode}")
    return "libquindora-web.so" in run.stderr


def web_module_only_with_a_web_side():
    table = ["--serve", "--port", "0", "--web-port", "0", "--fast", "--stop-after", "1", "--start-after", "0.01"]
    cases = [
        ("a served table", table, True),
        ("a served table with --no-web", [*table, "--no-web"], False),
        ("a simulation", ["--simulate", "1"], False),
        ("a game without the network", ["--no-options", "--windowed", "--frames", "5"], False),
    ]
    for name, args, expected in cases:
        if loads_web_module(args) != expected:
            fail(f"{name}: the web module is {'not ' if expected else ''}loaded")


whole_match()
web_module_only_with_a_web_side()
if failures:
    sys.exit(1)
print("ok")
