#!/usr/bin/env python3
# Full screen on a large screen (1600 x 1200, the table at twice its size): the frame is composed at the
# screen's own size from the larger pack's pictures. Its screenshot is the screen's size, the hand cards
# are sharp, no magenta fringe shows, and the table halved is the 800 x 600 window's table.
# Usage: large_screen.py GAME
import os
import subprocess
import sys

from e2e_lib import (check, game_env, load_image, log, main, private_display, run, scratch_folder)

HAND = (7, 423, 200, 142)  # the player's three cards on the first turn, in table units (x, y, w, h)
FRAMES = "80"  # the first deal is done, the same in both runs


def sharpness(path, box):
    x, y, w, h = box
    return float(subprocess.run(
        ["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-colorspace", "gray", "-define",
         "convolve:scale=!", "-morphology", "Convolve", "Laplacian:0", "-format",
         "%[fx:standard_deviation*1000]", "info:"], check=True, capture_output=True, text=True).stdout)


def test():
    game = sys.argv[1]
    with scratch_folder("quindora-e2e-large-") as folder:
        cache = os.path.join(folder, "cache")
        os.makedirs(cache)
        shots = {}
        for name, screen, args in (("large", "1600x1200x24", []), ("window", "1024x768x24", ["--windowed"])):
            with private_display(screen) as display:
                env = game_env(display, cache)
                shot = os.path.join(folder, f"{name}.bmp")
                status, _, err = run([game, "--no-options", *args, "--seed", "5", "--frames", FRAMES,
                                      "--screenshot", shot], env, timeout=120)
                check(status == 0, f"{name}: exit status {status}: {err.strip()}")
                shots[name] = shot
        large = load_image(shots["large"])
        window = load_image(shots["window"])
        check((large.width, large.height) == (1600, 1200), f"the large screenshot is {large.width} x {large.height}")
        check((window.width, window.height) == (800, 600), f"the window's screenshot is {window.width} x {window.height}")

        x, y, w, h = HAND
        sharp_large = sharpness(shots["large"], (2 * x, 2 * y, 2 * w, 2 * h))
        sharp_window = sharpness(shots["window"], HAND)
        log(f"hand cards' sharpness: {sharp_large:.1f} at twice the size, {sharp_window:.1f} in the window")
        check(sharp_large >= 35, f"the hand cards are soft at twice the size ({sharp_large:.1f})")

        fringe = sum(1 for p in large.pixels((2 * x, 2 * y, 2 * (x + w), 2 * (y + h)))
                     if p[0] > 200 and p[1] < 60 and p[2] > 200)
        check(fringe == 0, f"{fringe} magenta pixels on the hand cards")

        # The table halved (2 x 2 pixels averaged) against the window's: the same cards in the same places.
        worst = 0
        differing = 0
        for ty in range(0, 600, 3):
            for tx in range(0, 800, 3):
                quad = [large.pixel(2 * tx + dx, 2 * ty + dy) for dx in (0, 1) for dy in (0, 1)]
                halved = [sum(p[c] for p in quad) / 4 for c in range(3)]
                small = window.pixel(tx, ty)
                d = max(abs(halved[c] - small[c]) for c in range(3))
                worst = max(worst, d)
                differing += d > 80
        log(f"table halved against the window's: {differing} of {(600 // 3) * (800 // 3)} samples differ widely")
        check(differing < 0.01 * (600 // 3) * (800 // 3), f"{differing} samples differ: the table is not the same")


if __name__ == "__main__":
    main(test)
