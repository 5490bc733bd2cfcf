#!/usr/bin/env python3
"""Whole-program timing of Quindora: start-up to the first presented frame, peak memory, and the CPU
the game uses while it waits for the user's click with nothing moving.

Usage: bench/startup.py [BUILD_DIR] [--runs N]
Run it under a display (a desktop, or xvfb-run -a -s "-screen 0 1024x768x24").
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time


def run_once(exe, env):
    """Starts the game to its first presented frame and back; returns (seconds, peak RSS in KiB)."""
    start = time.perf_counter()
    proc = subprocess.Popen([exe, "--no-options", "--windowed", "--seed", "1", "--frames", "1"],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{exe} failed with status {os.waitstatus_to_exitcode(status)}")
    return elapsed, usage.ru_maxrss


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks  # utime + stime


def idle_cpu(exe, env, settle=8.0, window=10.0):
    """CPU share of one core while the game waits for the user's first card (nothing moves)."""
    proc = subprocess.Popen([exe, "--no-options", "--windowed", "--seed", "1"], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(settle)  # the deal and the computer seats before the user's turn
        before = cpu_seconds(proc.pid)
        time.sleep(window)
        after = cpu_seconds(proc.pid)
    finally:
        proc.terminate()
        proc.wait()
    return (after - before) / window


def main():
    args = sys.argv[1:]
    runs = 15
    if "--runs" in args:
        i = args.index("--runs")
        runs = int(args[i + 1])
        del args[i:i + 2]
    build = args[0] if args else "build"
    exe = os.path.join(build, "quindora")
    env = dict(os.environ)
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    with tempfile.TemporaryDirectory() as cache:
        env["XDG_CACHE_HOME"] = cache
        times, rss = [], []
        for _ in range(runs):
            t, r = run_once(exe, env)
            times.append(t)
            rss.append(r)
        cpu = idle_cpu(exe, env)
    print(f"start-up to first frame (--frames 1, {runs} runs): median {statistics.median(times) * 1000:.1f} ms, "
          f"min {min(times) * 1000:.1f} ms, max {max(times) * 1000:.1f} ms")
    print(f"peak resident memory: median {statistics.median(rss) / 1024:.1f} MiB")
    print(f"CPU while waiting for the user's click: {cpu * 100:.2f}% of one core")


if __name__ == "__main__":
    main()
