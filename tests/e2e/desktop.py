#!/usr/bin/env python3
# The game on a desktop with a window manager (openbox), driven by real X events: one click on a hand
# card of the inactive game window both makes it active and plays the card.
# Usage: desktop.py GAME first-click
import os
import subprocess
import sys

from e2e_lib import (check, game_env, game_window, log, main, press_key, private_display, scratch_folder,
                     skip_for_missing, start, stop, wait_for_end, wait_until, windows, window_manager, xdotool)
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


def test():
    game, case = sys.argv[1], sys.argv[2]
    skip_for_missing(["openbox", "xprop", "xmessage"],
                     "scripts/ensure-deps.sh --test installs openbox and x11-utils")
    {"first-click": first_click}[case](game)


if __name__ == "__main__":
    main(test)
