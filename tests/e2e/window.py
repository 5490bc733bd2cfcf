#!/usr/bin/env python3
# The game's window on a desktop: its title, and its picture, which comes back by itself after the
# window was hidden and shown again or covered by another window, with no input at all (the X server
# keeps no copy of a hidden or covered window: the game must draw it again).
# Usage: window.py GAME
import os
import subprocess
import sys
import time

from e2e_lib import (check, game_env, game_window, grab_screen, log, main, press_key, private_display,
                     scratch_folder, skip_for_missing, start, stop, wait_for_end, wait_until, xdotool, TestFailure)

ARGS = ["--no-options", "--windowed", "--seed", "1"]
CLOCK = (700, 572, 798, 598)  # the table clock may turn to the next minute between two looks


def differing(a, b):
    """How many pixels of two window pictures differ, the clock left out."""
    count = 0
    for y in range(a.height):
        row_a = a.rgb[y * a.width * 3:(y + 1) * a.width * 3]
        row_b = b.rgb[y * b.width * 3:(y + 1) * b.width * 3]
        if row_a == row_b:
            continue
        for x in range(a.width):
            if CLOCK[0] <= x < CLOCK[2] and CLOCK[1] <= y < CLOCK[3]:
                continue
            if row_a[3 * x:3 * x + 3] != row_b[3 * x:3 * x + 3]:
                count += 1
    return count


class Window:
    def __init__(self, env, folder, window, geometry):
        self.env, self.folder, self.id = env, folder, window
        self.area = geometry
        self.shots = 0

    def look(self):
        self.shots += 1
        path = os.path.join(self.folder, f"window{self.shots % 4}.bmp")
        return wait_until("a screenshot", lambda: grab_screen(self.env, path, self.area), timeout=30)

    def settled(self):
        """The picture once it stays the same for a while: the user's turn, nothing moving."""
        def probe():
            first = self.look()
            time.sleep(1.5)
            return first if differing(first, self.look()) == 0 else None
        return wait_until("the table to settle", probe, timeout=120, interval=0.5)

    def shows(self, what, table, timeout=5):
        """Waits, touching nothing, until the window shows the table again."""
        try:
            wait_until(what, lambda: differing(self.look(), table) == 0, timeout=timeout, interval=0.2)
        except TestFailure:
            raise TestFailure(f"{what}: {differing(self.look(), table)} pixels still differ from the table")


def frame_rate_in(title):
    """The frames per second the --show-fps title gives, or 0 when it gives none."""
    marker = "Frames per Second ="
    if not title or marker not in title:
        return 0.0
    try:
        return float(title.split(marker, 1)[1].strip())
    except ValueError:
        return 0.0


def check_title(game, env):
    process = start([game, *ARGS], env)
    try:
        window, _ = wait_until("the game window", lambda: game_window(env), timeout=120)
        time.sleep(1)
        title = xdotool(env, "getwindowname", window)
        check(title == "Quindora", f"the windowed game's title is {title!r}")
    finally:
        stop(process)
    process = start([game, *ARGS, "--show-fps"], env)
    try:
        window, _ = wait_until("the game window", lambda: game_window(env), timeout=120)
        title = wait_until("a frame rate above 0 in the title",
                           lambda: (lambda t: t if frame_rate_in(t) > 0 else None)(
                               xdotool(env, "getwindowname", window)), timeout=30)
        log(f"titles: 'Quindora', and with --show-fps {title!r}")
    finally:
        stop(process)


def test():
    game = sys.argv[1]
    skip_for_missing(["xmessage"], "scripts/ensure-deps.sh --test installs x11-utils")
    with scratch_folder("quindora-e2e-window-") as folder, private_display() as display:
        cache = os.path.join(folder, "cache")
        os.makedirs(cache)
        env = game_env(display, cache)
        check_title(game, env)

        process = start([game, *ARGS], env)
        cover = None
        try:
            window_id, geometry = wait_until("the game window", lambda: game_window(env), timeout=120)
            window = Window(env, folder, window_id, geometry)
            table = window.settled()
            log("the user's turn, nothing moving")

            xdotool(env, "windowunmap", "--sync", window_id)
            time.sleep(0.5)
            xdotool(env, "windowmap", "--sync", window_id)
            window.shows("the table after the window was hidden and shown again", table)
            log("hidden and shown again: the table is back")

            x, y, width, height = geometry
            cover = subprocess.Popen(["xmessage", "-geometry", f"{width}x{height}+{x}+{y}", "-bg", "white",
                                      "a window over the game"], env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
            wait_until("the covering window", lambda: differing(window.look(), table) > width * height // 2,
                       timeout=30)
            cover.terminate()
            cover.wait(10)
            cover = None
            window.shows("the table after the covering window went away", table)
            log("covered and uncovered: the table is back")

            press_key(env, window_id, "Escape")
            status, errors = wait_for_end(process, "Escape")
        finally:
            if cover is not None:
                cover.kill()
            stop(process)
        check(status == 0, f"exit status {status} after Escape: {errors.strip()}")


if __name__ == "__main__":
    main(test)
