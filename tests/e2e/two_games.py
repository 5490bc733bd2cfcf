#!/usr/bin/env python3
# Two games started at the same moment by one user share the per-user unpack folder: each must come up,
# run and end cleanly, and together they must leave nothing in the folder.
# Usage: two_games.py GAME
import os
import sys

from e2e_lib import (check, files_under, game_env, log, main, private_display, scratch_folder, start, stop,
                     wait_for_end)

ROUNDS = 3
FRAMES = 20


def test():
    game = sys.argv[1]
    with scratch_folder("quindora-e2e-two-") as cache, private_display() as display:
        env = game_env(display, cache)
        for round in range(1, ROUNDS + 1):
            games = [start([game, "--no-options", "--windowed", "--frames", str(FRAMES)], env) for _ in range(2)]
            try:
                for number, process in enumerate(games, 1):
                    status, errors = wait_for_end(process, f"{FRAMES} frames", timeout=120)
                    check(status == 0, f"round {round}, game {number}: exit status {status}: {errors.strip()}")
            finally:
                for process in games:
                    stop(process)
            left = files_under(os.path.join(cache, "quindora"))
            check(not left, f"round {round}: files left behind: {left[:3]}")
        log(f"{ROUNDS} rounds of two games at once: every game ran {FRAMES} frames and ended with status 0")


if __name__ == "__main__":
    main(test)
