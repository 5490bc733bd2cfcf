#!/usr/bin/env python3
"""Full screen at large sizes: how sharp the table is, what a demo hand costs, how soon the first frame
comes and how much memory the game takes, on screens of 1920x1080, 2560x1440 and 3840x2160.

Usage: bench/full_screen.py BUILD_DIR [BUILD_DIR ...] [--rounds N] [--sizes 1920x1080,...]
Each size gets a private Xvfb with openbox as its window manager (a full-screen window is the window
manager's business); the builds are measured in turn, round by round, so a busy machine weighs on all
alike, and the medians are printed side by side.

Figures, per build and size:
- sharpness: the player's three hand cards at rest on the first turn (--seed 5), the region (7, 423)
  200 x 142 in table units, as the standard deviation of a Laplacian of the screen's picture (x1000;
  cards, not felt: the region lies on the cards);
- CPU over 20 s of a demo hand (--demo --seed 1), in full screen and in the 800 x 600 window, as a
  share of one core (nanoseconds from the scheduler, every thread);
- the first frame: seconds from the start to the end of a run that presents one frame in full screen
  (--frames 1), the median of 9 starts a round;
- peak memory (maximum resident set) of the full-screen demo run.
With --whole-hand, only the peak memory of a full-screen demo run of 75 s is measured instead: a whole
hand and its score page, whose pictures are resampled when they are first shown.
Needs Xvfb, openbox and ImageMagick (scripts/ensure-deps.sh --test installs them).
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

from rest_exit import cpu_seconds
from startup import wait_until_still

SIZES = ["1920x1080", "2560x1440", "3840x2160"]
HAND_REGION = (7, 423, 200, 142)  # table units: the player's three cards on the first turn
DEMO_SECONDS = 20.0


class Screen:
    """A private Xvfb of the given size with openbox running on it."""

    def __init__(self, size):
        self.size = size
        width, height = (int(v) for v in size.split("x"))
        self.width, self.height = width, height

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{self.size}x24", "-nolisten", "tcp",
             "-noreset"], pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end, "rb") as pipe:
            number = pipe.readline().decode().strip()
        if not number.isdigit():
            sys.exit("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=":" + number, SDL_AUDIODRIVER="dummy")
        self.wm = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        time.sleep(1.0)  # openbox takes the screen
        return self

    def __exit__(self, *exc):
        for process in (self.wm, self.server):
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

    def table_box(self):
        """Where the 800 x 600 table lies on the screen: scale and offsets (letterboxed, centred)."""
        scale = min(self.width / 800, self.height / 600)
        return scale, (self.width - 800 * scale) / 2, (self.height - 600 * scale) / 2


def sharpness(exe, screen, folder):
    proc = subprocess.Popen([exe, "--no-options", "--seed", "5"], env=screen.env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        time.sleep(1.0)
        wait_until_still(proc.pid)
        shot = os.path.join(folder, "screen.png")
        subprocess.run(["import", "-window", "root", shot], env=screen.env, check=True, capture_output=True)
    finally:
        proc.terminate()
        proc.wait()
    scale, left, top = screen.table_box()
    x, y, w, h = HAND_REGION
    crop = f"{round(w * scale)}x{round(h * scale)}+{round(left + x * scale)}+{round(top + y * scale)}"
    value = subprocess.run(
        ["convert", shot, "-crop", crop, "+repage", "-colorspace", "gray", "-define", "convolve:scale=!",
         "-morphology", "Convolve", "Laplacian:0", "-format", "%[fx:standard_deviation*1000]", "info:"],
        check=True, capture_output=True, text=True).stdout
    return float(value), shot


def demo_cpu(exe, screen, windowed, seconds=DEMO_SECONDS):
    """Share of a core over `seconds` of a demo hand, and the run's peak memory in KiB."""
    args = [exe, "--no-options", "--demo", "--seed", "1"] + (["--windowed"] if windowed else [])
    proc = subprocess.Popen(args, env=screen.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1.0)  # past the start-up
        before, start = cpu_seconds(proc.pid), time.monotonic()
        time.sleep(seconds)
        share = (cpu_seconds(proc.pid) - before) / (time.monotonic() - start)
    finally:
        proc.terminate()
    _, _, usage = os.wait4(proc.pid, 0)
    return share, usage.ru_maxrss


def first_frame(exe, screen, folder):
    """Seconds from the start to the end of a run that presents one frame in full screen and exits (no
    screenshot: writing a picture of a large screen would count as well)."""
    start = time.perf_counter()
    status = subprocess.run([exe, "--no-options", "--seed", "1", "--frames", "1"], env=screen.env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    if status != 0:
        sys.exit(f"{exe} failed at {screen.size}")
    return time.perf_counter() - start


def main():
    args = sys.argv[1:]
    rounds, sizes = 3, SIZES
    if "--rounds" in args:
        i = args.index("--rounds")
        rounds = int(args[i + 1])
        del args[i:i + 2]
    if "--sizes" in args:
        i = args.index("--sizes")
        sizes = args[i + 1].split(",")
        del args[i:i + 2]
    whole_hand = "--whole-hand" in args
    if whole_hand:
        args.remove("--whole-hand")
    builds = args or ["build"]
    if whole_hand:
        with tempfile.TemporaryDirectory() as folder:
            os.environ["XDG_CACHE_HOME"] = folder
            for size in sizes:
                with Screen(size) as screen:
                    for build in builds:
                        _, peak = demo_cpu(os.path.join(build, "quindora"), screen, windowed=False, seconds=75.0)
                        print(f"{size} {build}: peak over a whole hand {peak / 1024:.1f} MiB", flush=True)
        return
    keys = ["sharpness", "full", "window", "first", "peak"]
    results = {(b, s): {k: [] for k in keys} for b in builds for s in sizes}
    with tempfile.TemporaryDirectory() as folder:
        os.environ["XDG_CACHE_HOME"] = folder
        for size in sizes:
            with Screen(size) as screen:
                for round in range(rounds):
                    for build in builds:
                        exe = os.path.join(build, "quindora")
                        r = results[(build, size)]
                        sharp, shot = sharpness(exe, screen, folder)
                        if round == 0:
                            kept = os.path.join(folder, "..", f"quindora-{os.path.basename(build)}-{size}.png")
                            subprocess.run(["cp", shot, os.path.abspath(kept)], check=False)
                        full, peak = demo_cpu(exe, screen, windowed=False)
                        window, _ = demo_cpu(exe, screen, windowed=True)
                        r["sharpness"].append(sharp)
                        r["full"].append(full)
                        r["window"].append(window)
                        r["first"].append(statistics.median(first_frame(exe, screen, folder) for _ in range(9)))
                        r["peak"].append(peak)
                        print(f"{size} round {round + 1} {build}: sharpness {sharp:.1f}, demo {full * 100:.2f}% "
                              f"full screen / {window * 100:.2f}% window, first frame "
                              f"{r['first'][-1] * 1000:.0f} ms, peak {peak / 1024:.1f} MiB", flush=True)
    print(f"\nmedians of {rounds} rounds")
    print(f"{'build':<28} {'size':>10} {'sharpness':>9} {'full %':>7} {'window %':>8} {'ratio':>6} "
          f"{'first ms':>8} {'peak MiB':>8}")
    for (build, size), r in results.items():
        med = {k: statistics.median(v) for k, v in r.items()}
        print(f"{build:<28} {size:>10} {med['sharpness']:>9.1f} {med['full'] * 100:>7.2f} "
              f"{med['window'] * 100:>8.2f} {med['full'] / max(med['window'], 1e-9):>6.1f} "
              f"{med['first'] * 1000:>8.0f} {med['peak'] / 1024:>8.1f}")


if __name__ == "__main__":
    main()
