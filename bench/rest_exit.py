#!/usr/bin/env python3
"""What Quindora costs when nothing happens, how fast it leaves, and what a frame in motion costs:
- at rest: CPU share of one core and wake-ups per second (voluntary context switches of all its
  threads, those that start or end meanwhile too) over 20 s on the user's turn, nothing moving, the
  pointer still; and how many threads started and ended meanwhile (a sound device opened and closed
  again shows there);
- exit: from Escape going down (sent through XTEST) to the end of the process;
- in motion: CPU per presented frame over the demonstration's first hand, and the share of a core.
Several builds are measured in turn within each round, so that a busy machine weighs on all alike;
the figures are medians over the rounds.

Usage: bench/rest_exit.py BUILD_DIR [BUILD_DIR ...] [--rounds N] [--demo-frames N] [--full-screen]
(--full-screen: the game as it starts by default, on the whole screen, its table scaled to fit; else in an
800 x 600 window)
Run it under a display (xvfb-run -a -s "-screen 0 1024x768x24 -noreset"); it needs xdotool and a C
compiler (for a small preloaded counter of presented frames).
"""
import ctypes
import os
import select
import statistics
import subprocess
import sys
import tempfile
import time

SETTLE_S = 8.0     # seed 1: the deal and the computer seats are done, the user's turn has come
REST_S = 20.0
XK_ESCAPE = 0xFF1B

# Counts the frames the game presents and notes the process's CPU time and the wall clock at the first and
# the last one; writes them out at exit. A frame shown in a window of the back buffer's size makes one call
# of either function: SDL_RenderPresent through a renderer, SDL_GetWindowSurface through the window
# surface (even when nothing in it changed and nothing is sent).
COUNTER_SOURCE = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
static long frames;
static double first_cpu, first_wall, last_cpu, last_wall;
static double seconds(clockid_t clock) {
  struct timespec t; clock_gettime(clock, &t); return t.tv_sec + t.tv_nsec / 1e9;
}
static void note(void) {
  last_cpu = seconds(CLOCK_PROCESS_CPUTIME_ID); last_wall = seconds(CLOCK_MONOTONIC);
  if (frames++ == 0) { first_cpu = last_cpu; first_wall = last_wall; }
}
void SDL_RenderPresent(void *renderer) {
  static void (*real)(void *);
  if (!real) real = (void (*)(void *))dlsym(RTLD_NEXT, "SDL_RenderPresent");
  real(renderer); note();
}
void *SDL_GetWindowSurface(void *window) {
  static void *(*real)(void *);
  if (!real) real = (void *(*)(void *))dlsym(RTLD_NEXT, "SDL_GetWindowSurface");
  note(); return real(window);
}
__attribute__((destructor)) static void report(void) {
  const char *path = getenv("QUINDORA_FRAME_COUNT");
  FILE *f = path ? fopen(path, "w") : NULL;
  if (!f) return;
  fprintf(f, "%ld %.6f %.6f\n", frames, last_cpu - first_cpu, last_wall - first_wall);
  fclose(f);
}
"""


def build_counter(folder):
    source = os.path.join(folder, "present_counter.c")
    library = os.path.join(folder, "present_counter.so")
    with open(source, "w") as f:
        f.write(COUNTER_SOURCE)
    subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", library, source, "-ldl"], check=True)
    return library


SAMPLE_S = 0.05  # how often the threads are looked at during a rest


def thread_counters(pid):
    """Per thread: CPU time so far in seconds, as the scheduler counts it in nanoseconds (the clock ticks
    of /proc/<pid>/stat are 10 ms, too coarse for a program at rest), and voluntary context switches
    (each one is the thread going to sleep, so a wake-up)."""
    counters = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                cpu = int(f.read().split()[0]) / 1e9
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                switches = next(int(line.split()[1]) for line in f if line.startswith("voluntary_ctxt_switches:"))
        except (FileNotFoundError, ProcessLookupError, StopIteration):
            continue  # the thread ended meanwhile
        counters[tid] = (cpu, switches)
    return counters


def watch_threads(pid, seconds):
    """CPU seconds and wake-ups of all the process's threads over `seconds`, and the threads that started
    and ended meanwhile. The threads are looked at every SAMPLE_S, so one that ends is counted up to its
    last look; a thread that starts and ends between two looks is missed (none of the game's live that
    short: a sound device's thread lives at least as long as an effect)."""
    first = thread_counters(pid)
    last = dict(first)
    start = time.monotonic()
    end = start + seconds
    while time.monotonic() < end:
        time.sleep(min(SAMPLE_S, max(0.0, end - time.monotonic())))
        last.update(thread_counters(pid))
    now = thread_counters(pid)
    last.update(now)
    elapsed = time.monotonic() - start
    cpu = sum(c - first.get(tid, (0, 0))[0] for tid, (c, _) in last.items())
    wakeups = sum(n - first.get(tid, (0, 0))[1] for tid, (_, n) in last.items())
    started = sum(1 for tid in last if tid not in first)
    ended = sum(1 for tid in last if tid not in now)
    return cpu, wakeups, started, ended, elapsed


class Keyboard:
    """Key presses sent straight through the XTEST extension, timed without a helper program's start."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            sys.exit("no X display")

    def key(self, keysym, down):
        code = self.x11.XKeysymToKeycode(self.display, keysym)
        self.xtst.XTestFakeKeyEvent(self.display, code, 1 if down else 0, 0)
        self.x11.XFlush(self.display)


def focus_game(env):
    window = ""
    for _ in range(100):
        window = subprocess.run(["xdotool", "search", "--class", "quindora"], env=env, capture_output=True,
                                text=True).stdout.split()
        if window:
            break
        time.sleep(0.1)
    if not window:
        sys.exit("the game window did not appear")
    subprocess.run(["xdotool", "windowfocus", "--sync", window[-1]], env=env, capture_output=True)


def rest_and_exit(exe, env, keyboard, window):
    """CPU share, wake-ups per second and threads started at rest, then milliseconds from Escape to the
    process's end."""
    proc = subprocess.Popen([exe, "--no-options", *window, "--seed", "1"], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        focus_game(env)
        time.sleep(SETTLE_S)
        cpu, wakeups, started, _, elapsed = watch_threads(proc.pid, REST_S)

        pidfd = os.pidfd_open(proc.pid)
        pressed = time.perf_counter()
        keyboard.key(XK_ESCAPE, True)
        ready, _, _ = select.select([pidfd], [], [], 10.0)
        gone = time.perf_counter()
        keyboard.key(XK_ESCAPE, False)
        os.close(pidfd)
        if not ready:
            sys.exit(f"{exe} did not end after Escape")
        proc.wait()
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    return cpu / elapsed, wakeups / elapsed, started, (gone - pressed) * 1000


def demo_hand(exe, env, frames, counter, window):
    """CPU per presented frame, and the share of a core, from the first presented frame to the last."""
    with tempfile.NamedTemporaryFile(prefix="quindora-frames-") as report:
        run_env = dict(env, LD_PRELOAD=counter, QUINDORA_FRAME_COUNT=report.name)
        subprocess.run([exe, "--no-options", *window, "--demo", "--seed", "1", "--frames", str(frames)],
                       env=run_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        presented, cpu, wall = open(report.name).read().split()
    presented, cpu, wall = int(presented), float(cpu), float(wall)
    if presented < 2:
        sys.exit(f"{exe}: {presented} frames presented, too few to time")
    return cpu / (presented - 1) * 1000, cpu / wall, presented


def main():
    args = sys.argv[1:]
    options = {"--rounds": 5, "--demo-frames": 2800}
    for name in list(options):
        if name in args:
            i = args.index(name)
            options[name] = int(args[i + 1])
            del args[i:i + 2]
    window = ["--windowed"]
    if "--full-screen" in args:
        args.remove("--full-screen")
        window = []
    builds = args or ["build"]
    env = dict(os.environ)
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    keyboard = Keyboard()
    results = {build: {"rest": [], "wakeups": [], "threads": [], "exit": [], "frame": [], "motion": [], "frames": []}
               for build in builds}
    with tempfile.TemporaryDirectory() as cache:
        env["XDG_CACHE_HOME"] = cache
        counter = build_counter(cache)
        for round in range(options["--rounds"]):
            for build in builds:
                exe = os.path.join(build, "quindora")
                rest, wakeups, threads, exit_ms = rest_and_exit(exe, env, keyboard, window)
                frame_ms, motion, presented = demo_hand(exe, env, options["--demo-frames"], counter, window)
                r = results[build]
                r["rest"].append(rest)
                r["wakeups"].append(wakeups)
                r["threads"].append(threads)
                r["exit"].append(exit_ms)
                r["frame"].append(frame_ms)
                r["motion"].append(motion)
                r["frames"].append(presented)
                print(f"round {round + 1} {build}: rest {rest * 100:.4f}% of a core, {wakeups:.2f} wake-ups/s, "
                      f"{threads} threads started, exit {exit_ms:.1f} ms, {frame_ms:.3f} ms CPU per presented frame "
                      f"({presented} frames, {motion * 100:.2f}% of a core)", flush=True)
    print(f"\nmedians of {options['--rounds']} rounds")
    print(f"{'build':<40} {'rest % core':>11} {'wake-ups/s':>10} {'threads':>7} {'exit ms':>8} {'ms/frame':>9} "
          f"{'motion % core':>13} {'frames':>7}")
    for build, r in results.items():
        med = {key: statistics.median(values) for key, values in r.items()}
        print(f"{build:<40} {med['rest'] * 100:>11.4f} {med['wakeups']:>10.2f} {med['threads']:>7.0f} "
              f"{med['exit']:>8.1f} "
              f"{med['frame']:>9.3f} {med['motion'] * 100:>13.2f} {med['frames']:>7.0f}")


if __name__ == "__main__":
    main()
