#!/usr/bin/env python3
# All sound off and on again, heard through SDL's disk audio driver, which writes what the game plays to
# a file in real time: started with --mute the demonstration writes silence; after the key M its card
# sounds come through.
# Usage: sound_switch.py GAME
import os
import sys
import time

from e2e_lib import (check, game_env, game_window, log, main, press_key, private_display, scratch_folder,
                     start, stop, wait_for_end, wait_until)


def loud_samples(path, start_byte):
    """The 16-bit samples from start_byte on that are not silence."""
    with open(path, "rb") as f:
        f.seek(start_byte)
        data = f.read()
    data = data[:len(data) // 2 * 2]
    return sum(1 for i in range(0, len(data), 2) if abs(int.from_bytes(data[i:i + 2], "little", signed=True)) > 64)


def test():
    game = sys.argv[1]
    with scratch_folder("quindora-e2e-sound-") as folder, private_display() as display:
        cache = os.path.join(folder, "cache")
        os.makedirs(cache)
        heard = os.path.join(folder, "heard.raw")
        env = game_env(display, cache)
        env.update(SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=heard)
        game_run = start([game, "--no-options", "--windowed", "--demo", "--seed", "3", "--mute"], env)
        try:
            window, _ = wait_until("the game window", lambda: game_window(env), timeout=120)
            time.sleep(4)  # the deal: a card sound every few frames
            muted_bytes = os.path.getsize(heard)
            check(muted_bytes > 0, "the disk audio driver wrote nothing")
            muted = loud_samples(heard, 0)
            log(f"muted: {muted} loud samples in {muted_bytes} bytes")
            check(muted == 0, "sound was heard with --mute")

            press_key(env, window, "m")
            time.sleep(4)
            loud = loud_samples(heard, muted_bytes)
            log(f"after M: {loud} loud samples")
            check(loud > 1000, "no sound after M")

            press_key(env, window, "m")
            time.sleep(1)  # what was mixed before the key plays out
            silent_from = os.path.getsize(heard)
            time.sleep(3)
            again = loud_samples(heard, silent_from)
            log(f"after M again: {again} loud samples")
            check(again == 0, "sound was heard after M switched it off again")
            press_key(env, window, "Escape")
            status, err = wait_for_end(game_run, "Escape")
        finally:
            stop(game_run)
        check(status == 0, f"exit status {status} after Escape: {err.strip()}")


if __name__ == "__main__":
    main(test)
