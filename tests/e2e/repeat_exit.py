#!/usr/bin/env python3
# Leaving with Escape, many times over: during the deal, while cards fly and at rest on the user's turn,
# every run must end at once with status 0 and nothing on standard error (no X error on the way out).
# Usage: repeat_exit.py GAME [ROUNDS]
import os
import sys
import time

from e2e_lib import (check, game_env, game_window, log, main, press_key, private_display, scratch_folder,
                     start, stop, wait_for_end, wait_until, TestFailure)

ROUNDS = 30
# Seconds from the window's appearance to the Escape, in turn: during the deal, in the first plays, and
# at rest on the user's turn (seed 1: the deal and the three computer seats are done well within 8 s).
DELAYS = [0.3, 2.5, 8.0]


def test():
    game = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else ROUNDS
    failures = []
    with scratch_folder("quindora-e2e-exit-") as cache, private_display() as display:
        env = game_env(display, cache)
        for round in range(rounds):
            process = start([game, "--no-options", "--windowed", "--seed", "1"], env)
            try:
                window, _ = wait_until("the game window", lambda: game_window(env), timeout=120)
                time.sleep(DELAYS[round % len(DELAYS)])
                press_key(env, window, "Escape")
                status, errors = wait_for_end(process, "Escape", timeout=30)
                if status != 0 or errors.strip():
                    failures.append(f"round {round}: status {status}: {errors.strip()}")
            except TestFailure as failure:
                failures.append(f"round {round}: {failure}")
            finally:
                stop(process)
            if failures and failures[-1].startswith(f"round {round}:"):
                log(failures[-1])
    check(not failures, f"{len(failures)} of {rounds} exits were not clean: {failures[0] if failures else ''}")
    log(f"{rounds} starts and Escapes, every one ended with status 0 and nothing on standard error")


if __name__ == "__main__":
    main(test)
