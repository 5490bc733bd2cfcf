#!/usr/bin/env python3
"""Whole-program timing of Quindora: start-up to the first presented frame, peak memory, and the CPU
the game uses while it waits for the user's click with nothing moving.

Usage: bench/startup.py [BUILD_DIR] [--runs N] [--cache-in DIR]
       bench/startup.py --compare BEFORE_BUILD_DIR AFTER_BUILD_DIR [--runs N] [--cache-in DIR]
The second form times two builds' start-ups interleaved, run by run, so that a busy machine weighs on
both alike, and prints the medians of each side by side.
--cache-in DIR puts the games' cache folder (where each start unpacks its files and removes them) in a
fresh folder inside DIR, e.g. /dev/shm: on ext4, every file created within 30 s of so many others being
deleted makes the file system skip each of those (a cost of starting dozens of games in a row that a
user starting one game never meets), and that comes to dominate the figures.
Run it under a display (a desktop, or xvfb-run -a -s "-screen 0 1024x768x24 -noreset": without
-noreset Xvfb resets between two runs and may drop the next game as it connects).
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

from rest_exit import cpu_seconds  # nanoseconds of every thread, from the scheduler


def run_once(exe, env, shot):
    """Starts the game to its first presented frame and back. The game writes its screenshot right after
    presenting that frame, so the file's appearance marks the first frame. Returns (seconds to the first
    frame, seconds to exit, peak RSS in KiB, CPU seconds used in all)."""
    if os.path.exists(shot):
        os.remove(shot)
    start = time.perf_counter()
    proc = subprocess.Popen([exe, "--no-options", "--windowed", "--seed", "1", "--frames", "1",
                             "--screenshot", shot], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    first = None
    while True:
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)  # reaps the game itself, with its usage
        now = time.perf_counter() - start
        if first is None and os.path.exists(shot):
            first = now
        if pid != 0:
            break
        time.sleep(0.0005)
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0 or first is None:
        sys.exit(f"{exe} failed with status {proc.returncode}")
    return first, now, usage.ru_maxrss, usage.ru_utime + usage.ru_stime


def wait_until_still(pid, limit=60.0, window=0.5, still_share=0.002):
    """Waits until the game stands still (the deal and the computer seats are done, the user's turn has
    come): a half-second in which it used less than 0.2% of a core. Bounded: after `limit` seconds the
    measurement starts anyway."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        before = cpu_seconds(pid)
        time.sleep(window)
        if (cpu_seconds(pid) - before) / window < still_share:
            return
    print("warning: the game did not come to rest; measuring anyway", file=sys.stderr)


def idle_cpu(exe, env, window=10.0):
    """CPU share of one core while the game waits for the user's first card (nothing moves), counted in
    nanoseconds over every thread."""
    proc = subprocess.Popen([exe, "--no-options", "--windowed", "--seed", "1"], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_until_still(proc.pid)
        before = cpu_seconds(proc.pid)
        start = time.monotonic()
        time.sleep(window)
        after = cpu_seconds(proc.pid)
        elapsed = time.monotonic() - start
    finally:
        proc.terminate()
        proc.wait()
    return (after - before) / elapsed


def compare(builds, runs, env, cache_in=None):
    """First-frame time, exit time, peak memory and CPU time of each build, runs interleaved (the order
    alternating from round to round); medians printed. On a busy machine the CPU time varies less than
    the times on the clock."""
    with tempfile.TemporaryDirectory(dir=cache_in) as cache:
        env["XDG_CACHE_HOME"] = cache
        shot = os.path.join(cache, "first-frame.bmp")
        results = {build: ([], [], [], []) for build in builds}
        for round in range(runs):
            for build in builds if round % 2 == 0 else reversed(builds):
                measured = run_once(os.path.join(build, "quindora"), env, shot)
                for values, value in zip(results[build], measured):
                    values.append(value)
    print(f"{'build':<32} {'first frame':>12} {'exit':>10} {'peak memory':>12} {'CPU':>9}   "
          f"({runs} runs each, medians)")
    for build, (firsts, totals, rss, cpu) in results.items():
        print(f"{build:<32} {statistics.median(firsts) * 1000:9.1f} ms {statistics.median(totals) * 1000:7.1f} ms "
              f"{statistics.median(rss) / 1024:8.1f} MiB {statistics.median(cpu) * 1000:6.0f} ms")


def main():
    args = sys.argv[1:]
    runs = 15
    if "--runs" in args:
        i = args.index("--runs")
        runs = int(args[i + 1])
        del args[i:i + 2]
    cache_in = None
    if "--cache-in" in args:
        i = args.index("--cache-in")
        cache_in = args[i + 1]
        del args[i:i + 2]
    if "--compare" in args:
        i = args.index("--compare")
        env = dict(os.environ)
        env.setdefault("SDL_AUDIODRIVER", "dummy")
        compare(args[i + 1:i + 3], runs, env, cache_in)
        return
    build = args[0] if args else "build"
    exe = os.path.join(build, "quindora")
    env = dict(os.environ)
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    with tempfile.TemporaryDirectory(dir=cache_in) as cache:
        env["XDG_CACHE_HOME"] = cache
        shot = os.path.join(cache, "first-frame.bmp")
        firsts, totals, rss = [], [], []
        for _ in range(runs):
            first, total, r, _ = run_once(exe, env, shot)
            firsts.append(first)
            totals.append(total)
            rss.append(r)
        cpu = idle_cpu(exe, env)
    print(f"start to first presented frame ({runs} runs): median {statistics.median(firsts) * 1000:.1f} ms, "
          f"min {min(firsts) * 1000:.1f} ms, max {max(firsts) * 1000:.1f} ms")
    print(f"start to exit after one frame: median {statistics.median(totals) * 1000:.1f} ms")
    print(f"peak resident memory: median {statistics.median(rss) / 1024:.1f} MiB")
    print(f"CPU while waiting for the user's click: {cpu * 100:.2f}% of one core")


if __name__ == "__main__":
    main()
