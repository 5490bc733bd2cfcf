#!/usr/bin/env python3
"""How many tables one core of a table server holds at a player's pace, the memory each table takes, and
whole matches per second per core when nobody waits.

Usage: bench/net_load.py BUILD_DIR [--tables 100,250,500,1000] [--warmup 15] [--duration 60]
                         [--pace-ms 2000] [--fast-tables 100] [--fast-seconds 30] [--no-paced] [--no-fast]
                         [--server paced|fast|both] [--no-pin]

For each count N of tables: `quindora --serve --tables N` runs pinned to core 0 and the load generator
(quindora_net_load, built beside it) sits four players at every table from core 1, so the server runs no
computer players. Each table gets one play every --pace-ms; after the warm-up the generator measures, for
every play in the window, the time from sending the PLAY to the last of the table's four seats receiving
its PLAYED, and the driver reads the server's CPU and memory over the same window. Memory per table is the
server's resident memory while it plays, less that of a server holding one idle table, over N - 1.

At a player's pace the server lets the played card fly before it sends PLAYED, as a window would show it,
so that time includes the flight (about 0.9 s, up to 1.6 s with a capture's pause). So each count runs twice
(--server both): against the server at a player's pace, for its real CPU and memory and the time the load
adds to the flight (the p99 beyond the smallest count's), and against `--serve --fast`, which answers as
soon as a play comes, so that the time is the server's and the network's alone.

--seats enet|half-web|both: every seat over ENet, or seats 1 and 3 of every table over WebSocket (as browsers
sit, through the generator's Boost.Beast client) and 0 and 2 over ENet; both runs each count by default.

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


def run_delay(pid):
    """Seconds the process has waited, runnable, for a core (the scheduler's count): on a shared machine,
    what other work took from it."""
    try:
        with open(f"/proc/{pid}/schedstat") as f:
            return int(f.read().split()[1]) / 1e9
    except OSError:
        return 0.0


def udp_buffer_drops():
    """Datagrams the kernel dropped because a socket's receive buffer was full, on the whole machine."""
    with open("/proc/net/snmp") as f:
        rows = [line.split() for line in f if line.startswith("Udp:")]
    return int(rows[1][rows[0].index("RcvbufErrors")])


def rss_kib(pid, field="VmRSS"):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def pinned(core, args, pin):
    return (["taskset", "-c", str(core)] if pin else []) + args


def free_tcp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_server(build, tables, port, fast, pin, stop_after=None, web_port=None):
    args = [os.path.join(build, "quindora"), "--serve", "--tables", str(tables), "--code", CODE,
            "--port", str(port), "--seed", "1", "--max-per-address", str(4 * tables + 8), "--max-pending", "64"]
    args += ["--web-port", str(web_port)] if web_port else ["--no-web"]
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


def run_once(build, tables, args, fast, server_fast=False, web=False):
    """One server and one generator; returns the generator's JSON line with the server's figures added."""
    port = free_udp_port()
    # The web side listens in every run, as it does by default (unless --no-web: the ENet-only server of
    # before, for comparison); half the seats use it with `web`.
    web_port = None if args.no_web and not web else free_tcp_port()
    drops = udp_buffer_drops()
    server = start_server(build, tables, port, fast or server_fast, not args.no_pin,
                          stop_after=args.fast_stop_after if fast else None, web_port=web_port)
    warmup = args.fast_warmup if fast else args.warmup
    duration = args.fast_seconds if fast else args.duration
    load = [os.path.join(build, "quindora_net_load"), "--port", str(port), "--code", CODE, "--tables", str(tables),
            "--warmup", str(warmup), "--duration", str(duration), "--pace-ms", str(args.pace_ms)]
    if fast:
        load.append("--fast")
    if web:
        load += ["--web-port", str(web_port)]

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
        sample["wait0"] = run_delay(server.pid)
        rss_peak = 0
        while time.monotonic() < t0 + warmup + duration and gen.poll() is None and server.poll() is None:
            rss_peak = max(rss_peak, rss_kib(server.pid))
            time.sleep(0.5)
        if server.poll() is None:
            sample["cpu1"], sample["wall1"] = cpu_seconds(server.pid), time.monotonic()
            sample["wait1"] = run_delay(server.pid)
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
    result["udp_buffer_drops"] = udp_buffer_drops() - drops
    result["server_crashed"] = crashed
    if "cpu1" in sample:
        span = sample["wall1"] - sample["wall0"]
        result["server_cpu_share"] = (sample["cpu1"] - sample["cpu0"]) / span if span > 0 else 0
        result["server_cpu_s"] = sample["cpu1"] - sample["cpu0"]
        result["server_rss_kib"] = sample["rss"]
        result["server_wait_ms_per_s"] = (sample["wait1"] - sample["wait0"]) * 1000 / span if span > 0 else 0
    return result


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("build")
    p.add_argument("--tables", default="100,250,500,1000")
    p.add_argument("--warmup", type=float, default=15)
    p.add_argument("--duration", type=float, default=60)
    p.add_argument("--pace-ms", type=int, default=2000)
    p.add_argument("--fast-tables", default="100")
    p.add_argument("--fast-warmup", type=float, default=5)
    p.add_argument("--fast-seconds", type=float, default=30)
    p.add_argument("--no-paced", action="store_true")
    p.add_argument("--no-fast", action="store_true")
    p.add_argument("--server", choices=["paced", "fast", "both"], default="both",
                   help="the paced load against the server at a player's pace, with --fast, or both")
    p.add_argument("--fast-stop-after", type=int, default=1000,
                   help="--stop-after for the fast part: the window ends it first, the server ends by itself")
    p.add_argument("--no-pin", action="store_true", help="do not pin server and generator to cores 0 and 1")
    p.add_argument("--no-web", action="store_true", help="ENet-only runs with the server's web side off")
    p.add_argument("--seats", choices=["enet", "half-web", "both"], default="both",
                   help="every seat over ENet, half of them over WebSocket, or a run of each")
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
              f"{args.duration:g} s measured")
        print("  drops: UDP datagrams the kernel dropped from full socket buffers during the run (whole machine)")
        print("  wait: ms per second the server, ready to run, waited for its core (other work on it)")
        print("  server 'paced': at a player's pace, PLAYED waits for the card's flight (its CPU and memory are "
              "the real ones); 'fast': --fast, PLAYED at once (the time is the server's and the network's alone)")
        print(f"{'tables':>6} {'server':>6} {'seats':>8} {'plays':>7} {'p50 ms':>8} {'p99 ms':>8} {'max ms':>8} {'+p99':>7} "
              f"{'CPU':>6} {'wait':>6} {'gen':>6} {'RSS MiB':>8} {'KiB/table':>9} {'desync':>6} {'refused':>7} {'drops':>7}")
        servers = ["paced", "fast"] if args.server == "both" else [args.server]
        seat_kinds = ["enet", "half-web"] if args.seats == "both" else [args.seats]
        modes = [(server, seats) for server in servers for seats in seat_kinds]
        best = {m: None for m in modes}
        baseline = {}
        for n in [int(x) for x in args.tables.split(",")]:
            for mode in modes:
                r = run_once(args.build, n, args, fast=False, server_fast=mode[0] == "fast",
                             web=mode[1] == "half-web")
                window = r.get("window_s") or 1
                per_table = (r.get("server_rss_kib", 0) - base) / (n - 1) if n > 1 else 0
                share = r.get("server_cpu_share", 0)
                p99 = r.get("p99_ms", 0)
                baseline.setdefault(mode, p99)
                print(f"{n:>6} {mode[0]:>6} {mode[1]:>8} {r.get('measured_plays', 0):>7} {r.get('p50_ms', 0):>8.2f} {p99:>8.2f} "
                      f"{r.get('max_ms', 0):>8.2f} {p99 - baseline[mode]:>+7.1f} {share * 100:>5.1f}% "
                      f"{r.get('server_wait_ms_per_s', 0):>6.1f} {r.get('cpu_s', 0) / window * 100:>5.1f}% {r.get('server_rss_kib', 0) / 1024:>8.1f} "
                      f"{per_table:>9.1f} {r.get('desyncs', -1):>6} {r.get('refusals', -1):>7} "
                      f"{r.get('udp_buffer_drops', 0):>7}", flush=True)
                ok = (r.get("ok") and not r["server_crashed"] and r.get("desyncs") == 0 and r.get("refusals") == 0
                      and r.get("measured_plays", 0) > 0)
                if not ok:
                    failed = True
                    print("  trouble: " + json.dumps({k: r.get(k) for k in ("ok", "seated", "server_crashed",
                                                                             "first_refusal", "notes")}))
                # Held: the time a play takes to reach the table stays within 50 ms at p99 (beyond the flight
                # at a player's pace) and the server keeps up on its core.
                within = p99 <= 50 if mode[0] == "fast" else p99 - baseline[mode] <= 50 and share < 0.95
                if ok and within:
                    best[mode] = n
                print("  " + json.dumps(r), file=sys.stderr)
        for mode in modes:
            what = ("p99 <= 50 ms" if mode[0] == "fast" else
                    "p99 within 50 ms of the smallest count's and the server's CPU under 95%")
            print(f"largest count held with the {mode[0]} server, seats {mode[1]} ({what}): "
                  f"{best[mode] or 'none'} tables")
        print("(one ENet host holds at most 4,095 peers: 1,023 tables of four; the server's --tables stops at 1,000)")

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
