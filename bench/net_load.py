#!/usr/bin/env python3
"""How many tables one core of a table server holds at a player's pace, the memory each table takes, and
whole matches per second per core when nobody waits.

Usage: bench/net_load.py BUILD_DIR [--tables 100,250,500,1000] [--warmup 15] [--duration 60]
                         [--pace-ms 2000] [--fast-tables 50] [--fast-seconds 30] [--no-paced] [--no-fast]
                         [--server-fast] [--no-pin]

For each count N of tables: `quindora --serve --tables N` runs pinned to core 0 and the load generator
(quindora_net_load, built beside it) sits four players at every table from core 1, so the server runs no
computer players. Each table gets one play every --pace-ms; after the warm-up the generator measures, for
every play in the window, the time from sending the PLAY to the last of the table's four seats receiving
its PLAYED, and the driver reads the server's CPU and memory over the same window. Memory per table is the
server's resident memory while it plays, less that of a server holding one idle table, over N - 1.

At a player's pace the server lets the played card fly before it sends PLAYED, as a window would show it,
so that time includes the flight. --server-fast runs the paced load against `--serve --fast` instead: the
server then answers as soon as a play comes, and the time is the server's and the network's alone.

The fast part: `--serve --fast --tables T` with the generator playing every turn at once; matches per
second of the server's CPU is the figure. All traffic stays on 127.0.0.1; every run ends by itself.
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
CODE = "B"


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def cpu_seconds(pid):
    """User and system time of every thread of pid, from /proc."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def rss_kib(pid, field="VmRSS"):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def pinned(core, args, pin):
    return (["taskset", "-c", str(core)] if pin else []) + args


def start_server(build, tables, port, fast, pin, stop_after=None):
    args = [os.path.join(build, "quindora"), "--serve", "--tables", str(tables), "--code", CODE,
            "--port", str(port), "--seed", "1", "--max-per-address", str(4 * tables + 8), "--max-pending", "64"]
    if fast:
        args.append("--fast")
    if stop_after:
        args += ["--stop-after", str(stop_after)]
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    proc = subprocess.Popen(pinned(0, args, pin), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            env=env)
    # One line per table says it is open; the last one means every table listens.
    lines = 0
    deadline = time.monotonic() + 60
    while lines < tables and time.monotonic() < deadline:
        line = proc.stdout.readline()
        if not line:
            break
        if re.match(r"quindora: table \d+ at ", line):
            lines += 1
    if lines < tables:
        stop(proc)
        raise SystemExit(f"net_load.py: the server opened {lines} of {tables} tables")
    # The rest of its output is kept from filling the pipe.
    threading.Thread(target=lambda: [None for _ in proc.stdout], daemon=True).start()
    return proc


def stop(proc, timeout=10):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def idle_rss(build, port, pin):
    """Resident memory of a server holding one table nobody sits at."""
    server = start_server(build, 1, port, False, pin)
    time.sleep(1.0)
    rss = rss_kib(server.pid)
    stop(server)
    return rss


def run_once(build, tables, args, fast):
    """One server and one generator; returns the generator's JSON line with the server's figures added."""
    port = free_udp_port()
    server = start_server(build, tables, port, fast or args.server_fast, not args.no_pin)
    warmup = args.fast_warmup if fast else args.warmup
    duration = args.fast_seconds if fast else args.duration
    load = [os.path.join(build, "quindora_net_load"), "--port", str(port), "--code", CODE, "--tables", str(tables),
            "--warmup", str(warmup), "--duration", str(duration), "--pace-ms", str(args.pace_ms)]
    if fast:
        load.append("--fast")
    gen = subprocess.Popen(pinned(1, load, not args.no_pin), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           text=True)
    seated = threading.Event()
    notes = []

    def read_err():
        for line in gen.stderr:
            notes.append(line.rstrip())
            if "seats seated" in line:
                seated.set()

    reader = threading.Thread(target=read_err, daemon=True)
    reader.start()
    sample = {}
    try:
        if not seated.wait(180):
            raise RuntimeError("the generator did not seat its players: " + "; ".join(notes[-3:]))
        t0 = time.monotonic()
        time.sleep(warmup)
        sample["cpu0"], sample["wall0"] = cpu_seconds(server.pid), time.monotonic()
        rss_peak = 0
        while time.monotonic() < t0 + warmup + duration and gen.poll() is None and server.poll() is None:
            rss_peak = max(rss_peak, rss_kib(server.pid))
            time.sleep(0.5)
        if server.poll() is None:
            sample["cpu1"], sample["wall1"] = cpu_seconds(server.pid), time.monotonic()
            sample["rss"] = max(rss_peak, rss_kib(server.pid))
        out, _ = gen.communicate(timeout=duration + 120)
    finally:
        if gen.poll() is None:
            gen.kill()
            gen.wait()
        crashed = server.poll() not in (None, 0)
        stop(server)
    reader.join(5)
    result = json.loads(out.strip().splitlines()[-1]) if out.strip() else {"ok": False}
    result["notes"] = notes[-5:]
    result["server_crashed"] = crashed
    if "cpu1" in sample:
        span = sample["wall1"] - sample["wall0"]
        result["server_cpu_share"] = (sample["cpu1"] - sample["cpu0"]) / span if span > 0 else 0
        result["server_cpu_s"] = sample["cpu1"] - sample["cpu0"]
        result["server_rss_kib"] = sample["rss"]
    return result


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("build")
    p.add_argument("--tables", default="100,250,500,1000")
    p.add_argument("--warmup", type=float, default=15)
    p.add_argument("--duration", type=float, default=60)
    p.add_argument("--pace-ms", type=int, default=2000)
    p.add_argument("--fast-tables", default="50")
    p.add_argument("--fast-warmup", type=float, default=5)
    p.add_argument("--fast-seconds", type=float, default=30)
    p.add_argument("--no-paced", action="store_true")
    p.add_argument("--no-fast", action="store_true")
    p.add_argument("--server-fast", action="store_true", help="paced load against --serve --fast")
    p.add_argument("--no-pin", action="store_true", help="do not pin server and generator to cores 0 and 1")
    args = p.parse_args()
    for exe in ("quindora", "quindora_net_load"):
        if not os.access(os.path.join(args.build, exe), os.X_OK):
            raise SystemExit(f"net_load.py: no {exe} in {args.build} (build the targets quindora and "
                             "quindora_net_load)")
    if not args.no_pin and (os.cpu_count() or 1) < 2:
        raise SystemExit("net_load.py: needs two cores (or --no-pin)")

    failed = False
    if not args.no_paced:
        base = idle_rss(args.build, free_udp_port(), not args.no_pin)
        print(f"server with one idle table: {base} KiB resident")
        print(f"paced: one play every {args.pace_ms} ms at each table, {args.warmup:g} s warm-up, "
              f"{args.duration:g} s measured; server {'--fast' if args.server_fast else 'at a player pace'}")
        print(f"{'tables':>6} {'plays':>7} {'p50 ms':>8} {'p99 ms':>8} {'max ms':>8} {'server':>7} {'gen':>6} "
              f"{'RSS MiB':>8} {'KiB/table':>9} {'desync':>6} {'refused':>7}")
        best = None
        for n in [int(x) for x in args.tables.split(",")]:
            r = run_once(args.build, n, args, fast=False)
            window = r.get("window_s") or 1
            per_table = (r.get("server_rss_kib", 0) - base) / (n - 1) if n > 1 else 0
            share = r.get("server_cpu_share", 0)
            print(f"{n:>6} {r.get('measured_plays', 0):>7} {r.get('p50_ms', 0):>8.2f} {r.get('p99_ms', 0):>8.2f} "
                  f"{r.get('max_ms', 0):>8.2f} {share * 100:>6.1f}% {r.get('cpu_s', 0) / window * 100:>5.1f}% "
                  f"{r.get('server_rss_kib', 0) / 1024:>8.1f} {per_table:>9.1f} {r.get('desyncs', -1):>6} "
                  f"{r.get('refusals', -1):>7}", flush=True)
            ok = r.get("ok") and not r["server_crashed"] and r.get("desyncs") == 0 and r.get("refusals") == 0
            if not ok:
                failed = True
                print("  trouble: " + json.dumps({k: r.get(k) for k in ("ok", "seated", "server_crashed",
                                                                         "first_refusal", "notes")}))
            if ok and r.get("p99_ms", 1e9) <= 50 and r.get("measured_plays", 0) > 0:
                best = n
            print("  " + json.dumps(r), file=sys.stderr)
        print(f"largest count measured at p99 <= 50 ms: {best if best else 'none'} tables "
              "(one ENet host holds at most 4,095 peers: 1,023 tables of four, the server's --tables stops at 1,000)")

    if not args.no_fast:
        print("fast: `--serve --fast`, every seat plays at once")
        print(f"{'tables':>6} {'matches':>8} {'per s':>8} {'server':>7} {'per CPU s':>10} {'gen':>6} {'desync':>6}")
        for n in [int(x) for x in args.fast_tables.split(",")]:
            r = run_once(args.build, n, args, fast=True)
            window = r.get("window_s") or 1
            matches = r.get("matches_in_window", 0)
            cpu = r.get("server_cpu_s", 0)
            print(f"{n:>6} {matches:>8} {matches / window:>8.2f} {r.get('server_cpu_share', 0) * 100:>6.1f}% "
                  f"{matches / cpu if cpu else 0:>10.2f} {r.get('cpu_s', 0) / window * 100:>5.1f}% "
                  f"{r.get('desyncs', -1):>6}", flush=True)
            if not r.get("ok") or r["server_crashed"] or r.get("desyncs") != 0:
                failed = True
                print("  trouble: " + json.dumps(r))
            print("  " + json.dumps(r), file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
