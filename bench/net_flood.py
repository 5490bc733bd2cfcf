#!/usr/bin/env python3
"""Whether a flood of connections from one address leaves a table server answering everyone else, and how
soon a player who sends far too much loses the seat.

Usage: bench/net_flood.py BUILD_DIR [--server-binary PATH] [--connections 3000] [--seconds 30]
                          [--hold-ms 5000] [--half-open-per-s 100] [--oversize-rounds 5] [--no-flood]
                          [--no-oversize]

Flood: `quindora --serve` (one table, the default limits) runs pinned to core 0; quindora_net_flood, on core
1, opens --connections ENet connections from 127.0.0.1 evenly over --seconds, each kept silent for
--hold-ms and then dropped without a word (as a flood would), plus --half-open-per-s raw connection
requests from 127.0.0.1 that never finish the handshake. Meanwhile an honest player at 127.0.0.2 sits down
every half second and leaves again: the time from its connection request to WELCOME is the figure (p50,
p90, max), with what became of the flood's connections and the server's CPU over the run.

Oversize: two players at 127.0.0.2 and 127.0.0.3 sit down; the second sends a 1 MiB message. The time until
the server has closed its connection, and until the first player is told the seat is free, for each of
--oversize-rounds rounds.

--server-binary runs another build's quindora (for a before/after comparison). All traffic stays on
loopback; every run ends by itself.
"""
import argparse
import json
import os
import re
import signal
import socket
import subprocess
import sys
import threading
import time

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
CODE = "FLOOD1"


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def pinned(core, args, pin):
    return (["taskset", "-c", str(core)] if pin else []) + args


def start_server(binary, port, pin):
    args = [binary, "--serve", "--code", CODE, "--port", str(port), "--seed", "1"]
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    proc = subprocess.Popen(pinned(0, args, pin), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            env=env)
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        line = proc.stdout.readline()
        if not line:
            break
        if re.match(r"quindora: table \d+ at ", line):
            threading.Thread(target=lambda: [None for _ in proc.stdout], daemon=True).start()
            return proc
    stop(proc)
    raise SystemExit("net_flood.py: the server did not open its table")


def stop(proc, timeout=10):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def run(binary, tool, extra, pin, limit_s):
    """One server and one run of the tool; the tool's JSON line with the server's CPU and memory added."""
    port = free_udp_port()
    server = start_server(binary, port, pin)
    try:
        cpu0, wall0 = cpu_seconds(server.pid), time.monotonic()
        out = subprocess.run(pinned(1, [tool, "--port", str(port), "--code", CODE] + extra, pin),
                             capture_output=True, text=True, timeout=limit_s)
        result = json.loads(out.stdout.strip().splitlines()[-1]) if out.stdout.strip() else {"error": out.stderr}
        if server.poll() is None:
            span = time.monotonic() - wall0
            result["server_cpu_share"] = (cpu_seconds(server.pid) - cpu0) / span if span > 0 else 0
            result["server_rss_kib"] = rss_kib(server.pid)
        result["server_crashed"] = server.poll() not in (None, 0)
    finally:
        stop(server)
    return result


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("build")
    p.add_argument("--server-binary")
    p.add_argument("--connections", type=int, default=3000)
    p.add_argument("--seconds", type=float, default=30)
    p.add_argument("--hold-ms", type=int, default=5000)
    p.add_argument("--half-open-per-s", type=int, default=100)
    p.add_argument("--oversize-rounds", type=int, default=5)
    p.add_argument("--no-flood", action="store_true")
    p.add_argument("--no-oversize", action="store_true")
    p.add_argument("--no-pin", action="store_true", help="do not pin server and tool to cores 0 and 1")
    args = p.parse_args()
    binary = args.server_binary or os.path.join(args.build, "quindora")
    tool = os.path.join(args.build, "quindora_net_flood")
    for exe in (binary, tool):
        if not os.access(exe, os.X_OK):
            raise SystemExit(f"net_flood.py: no {exe} (build the targets quindora and quindora_net_flood)")
    pin = not args.no_pin and (os.cpu_count() or 1) >= 2
    failed = False
    print(f"server: {binary}")
    if not args.no_flood:
        r = run(binary, tool, ["--connections", str(args.connections), "--seconds", str(args.seconds),
                               "--hold-ms", str(args.hold_ms), "--half-open-per-s", str(args.half_open_per_s)],
                pin, args.seconds + 60)
        print(f"flood: {args.connections} connections from 127.0.0.1 in {args.seconds:g} s, each held "
              f"{args.hold_ms} ms; {args.half_open_per_s} half-open requests a second")
        print(f"  honest player at 127.0.0.2, request to WELCOME: p50 {r.get('welcome_p50_ms', -1):.1f} ms, "
              f"p90 {r.get('welcome_p90_ms', -1):.1f} ms, max {r.get('welcome_max_ms', -1):.1f} ms over "
              f"{r.get('probes', 0)} sittings; {r.get('probe_failed', 0)} not welcomed within 5 s, "
              f"{r.get('probe_refused', 0)} refused")
        print(f"  flood: {r.get('flood_opened', 0)} connections opened (at most {r.get('flood_most_open', 0)} at "
              f"once), {r.get('flood_told_too_many', 0)} told REFUSED 6, {r.get('flood_never_answered', 0)} never "
              f"answered; half-open: {r.get('half_open_answered', 0)} of {r.get('half_open_sent', 0)} answered")
        print(f"  server: {r.get('server_cpu_share', 0) * 100:.1f}% CPU, {r.get('server_rss_kib', 0) / 1024:.1f} MiB "
              f"resident at the end")
        print("  " + json.dumps(r), file=sys.stderr)
        if r.get("server_crashed") or r.get("probe_failed", 1) > 0 or r.get("welcome_max_ms", 1e9) > 1000:
            failed = True
            print("  held: NO (every sitting welcomed within a second)")
        else:
            print("  held: every sitting welcomed within a second")
    if not args.no_oversize:
        r = run(binary, tool, ["--oversize", "--rounds", str(args.oversize_rounds)], pin,
                args.oversize_rounds * 45 + 30)
        print(f"oversize: a 1 MiB message, {r.get('rounds', 0)} rounds: connection closed p50 "
              f"{r.get('closed_p50_ms', -1):.1f} ms (max {r.get('closed_max_ms', -1):.1f}), seat freed p50 "
              f"{r.get('seat_freed_p50_ms', -1):.1f} ms (max {r.get('seat_freed_max_ms', -1):.1f}); "
              f"{r.get('refused', 0)} told why; {r.get('not_within_limit', 0)} not within 40 s")
        print("  " + json.dumps(r), file=sys.stderr)
        if r.get("server_crashed") or r.get("not_within_limit", 1) > 0:
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
