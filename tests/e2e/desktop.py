#!/usr/bin/env python3
# The game on a desktop with a window manager (openbox), driven by real X events: one click on a hand
# card of the inactive game window both makes it active and plays the card; and switching between full
# screen and a window with F11 leaves the pointer where the player put it.
# Usage: desktop.py GAME first-click|full-screen-pointer
import os
import subprocess
import sys
import time

from e2e_lib import (check, game_env, game_window, log, main, press_key, private_display, scratch_folder,
                     skip_for_missing, start, stop, wait_for_end, wait_until, window_geometry, windows, window_manager,
                     xdotool)
import user_turn


def active_window(env):
    return xdotool(env, "getactivewindow")


def shown_window(env, window_class, size=None):
    """A shown window of that class (of that size, when given) and its geometry, or None."""
    for window, geometry in windows(env, "--onlyvisible", "--class", window_class):
        if size is None or geometry[2:] == size:
            return window, geometry
    return None


def first_click(game):
    """With another window active, the user's turn waiting: one click on the king plays it."""
    with scratch_folder("quindora-e2e-desktop-") as folder, private_display() as display:
        cache = os.path.join(folder, "cache")
        os.makedirs(cache)
        env = game_env(display, cache)
        with window_manager(env, folder):
            game_run = start([game, *user_turn.ARGS], env)
            other = None
            try:
                window, geometry = wait_until("the game window", lambda: game_window(env), timeout=120)
                table = user_turn.Table(env, folder, geometry)
                xdotool(env, "mousemove", "--sync", table.x + user_turn.REST[0], table.y + user_turn.REST[1])
                table.settled("the end of the deal", ({0, 1, 2, 3}, {0, 1, 2}, False))

                # Another window, beside the game's (top left, clear of it), takes the focus.
                other = subprocess.Popen(["xmessage", "-geometry", "+0+0", "another program"], env=env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                other_window, _ = wait_until("the other window", lambda: shown_window(env, "xmessage"), timeout=30)
                xdotool(env, "windowactivate", "--sync", other_window)
                wait_until("the other window to be active", lambda: active_window(env) == other_window, timeout=10)
                log("another window is active; the user's turn waits")

                table.click(user_turn.centre(user_turn.hand_region(user_turn.KING_OF_COINS)))
                check(active_window(env) == window, "the click did not make the game's window active")
                table.settled("the king on the table after one click",
                              ({0, 1, 2, 3, user_turn.PLAYED_PLACE}, {0, 2}, False), timeout=15)
                log("one click made the game's window active and played the king")

                press_key(env, window, "Escape")
                status, err = wait_for_end(game_run, "Escape")
            finally:
                if other is not None:
                    other.kill()
                    other.wait()
                stop(game_run)
        check(status == 0, f"exit status {status} after Escape: {err.strip()}")


# Each case: the screen, whether the game starts full screen, and where the pointer rests: on the screen,
# or (in a window) inside the window. The window a full screen leaves to lies elsewhere, so the same place
# inside the window, where SDL would put the pointer back, is elsewhere on the screen, or off it.
POINTER_CASES = [
    ("3840x2160x24", True, (1000, 1000)),
    ("1024x768x24", True, (700, 500)),
    ("1024x768x24", False, (300, 300)),
]
PRESSES = 2  # to the other state, and back
TOLERANCE = 2  # pixels
WINDOW_SIZE = (800, 600)


def pointer(env):
    """Where the X pointer is on the screen."""
    text = xdotool(env, "getmouselocation", "--shell") or ""
    values = dict(line.split("=", 1) for line in text.splitlines() if "=" in line)
    return int(values["X"]), int(values["Y"])


def pointer_through_switches(game, screen, full, place):
    """Presses F11 PRESSES times with the pointer resting on the game; returns how far it moved each time."""
    screen_size = tuple(map(int, screen.split("x")[:2]))
    moves = []
    with scratch_folder("quindora-e2e-desktop-") as folder, private_display(screen) as display:
        cache = os.path.join(folder, "cache")
        os.makedirs(cache)
        env = game_env(display, cache)
        with window_manager(env, folder):
            game_run = start([game, "--no-options", "--seed", "1", *([] if full else ["--windowed"])], env)
            try:
                size = screen_size if full else WINDOW_SIZE
                window, geometry = wait_until("the game window", lambda: shown_window(env, "quindora", size),
                                              timeout=120)
                at = place if full else (geometry[0] + place[0], geometry[1] + place[1])
                xdotool(env, "mousemove", "--sync", *at)
                time.sleep(0.5)  # the game sees the pointer in its window
                check(pointer(env) == at, f"the pointer is at {pointer(env)}, not {at}")
                for press in range(1, PRESSES + 1):
                    press_key(env, window, "F11")
                    full = not full
                    size = screen_size if full else WINDOW_SIZE
                    wait_until("the window " + ("full screen" if full else "back at 800 x 600"),
                               lambda: (window_geometry(env, window) or (0, 0, 0, 0))[2:] == size, timeout=30)
                    time.sleep(1)  # anything that would still move the pointer has done so
                    now = pointer(env)
                    log(f"{screen}, F11 x {press}: the pointer at {now}, put at {at}")
                    moves.append((press, at, now))
            finally:
                stop(game_run)
    return moves


def full_screen_pointer(game):
    failures = [f"{screen}, F11 x {press}: the pointer moved from {at} to {now}"
                for screen, full, place in POINTER_CASES
                for press, at, now in pointer_through_switches(game, screen, full, place)
                if max(abs(now[0] - at[0]), abs(now[1] - at[1])) > TOLERANCE]
    check(not failures, "; ".join(failures))


def test():
    game, case = sys.argv[1], sys.argv[2]
    skip_for_missing(["openbox", "xprop", "xmessage"],
                     "scripts/ensure-deps.sh --test installs openbox and x11-utils")
    {"first-click": first_click, "full-screen-pointer": full_screen_pointer}[case](game)


if __name__ == "__main__":
    main(test)
