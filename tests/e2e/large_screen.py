#!/usr/bin/env python3
# Full screen on large screens: 1600 x 1200 (the table at twice its size) and 1920 x 1080 (at 1.8 times,
# with bars beside it). The frame is composed at the screen's own size from the larger pack's pictures:
# its screenshot is the screen's size, the hand cards are sharp, no magenta fringe shows, the bars show
# the felt mirrored at the table's edges, and the table brought down to 800 x 600 is the 800 x 600
# window's table, close enough that a card drawn one pixel off would fail.
# Usage: large_screen.py GAME
import os
import subprocess
import sys

from e2e_lib import (Image, check, game_env, load_image, log, main, private_display, run, scratch_folder)

HAND = (7, 423, 200, 142)  # the player's three cards on the first turn, in table units (x, y, w, h)
TOP_HAND_CARD = (123, 421, 89, 151)  # the last of them, drawn whole on top of the others
FRAMES = "80"  # the first deal is done, the same in both runs

# The screens, and where the table lies on each (x, y, width, height; the screen's own pixels).
SCREENS = (
    ("twice", "1600x1200x24", (0, 0, 1600, 1200)),
    ("wide", "1920x1080x24", (240, 0, 1440, 1080)),
)

# Brought down to 800 x 600, the larger art differs from the table's own in its fine lines and letters,
# and the rounding of places at a fractional scale moves an edge by half a screen pixel at most: a
# sample differs by more than CHANNEL_LIMIT in at most ~310 samples of the worst AREA x AREA area (seed
# 5, both screens). A card one pixel off differs along all its edges and inner lines: 1,850 or more.
CHANNEL_LIMIT = 64
AREA = 100
AREA_LIMIT = 800
CLOCK = (690, 565, 800, 600)  # the table clock (left, top, right, bottom): its minute may turn between runs


def sharpness(path, box):
    x, y, w, h = box
    return float(subprocess.run(
        ["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-colorspace", "gray", "-define",
         "convolve:scale=!", "-morphology", "Convolve", "Laplacian:0", "-format",
         "%[fx:standard_deviation*1000]", "info:"], check=True, capture_output=True, text=True).stdout)


def table_at_800(path, table):
    """The table of a large screenshot averaged down to 800 x 600 (each table unit's screen pixels)."""
    x, y, w, h = table
    ppm = subprocess.run(["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-filter", "box", "-resize",
                          "800x600!", "-depth", "8", "ppm:-"], capture_output=True, check=True).stdout
    _, size, _, rgb = ppm.split(b"\n", 3)
    check(size == b"800 600", f"{path}: the table came down to {size.decode()}")
    return Image(800, 600, rgb[:800 * 600 * 3])


def pointer_boxes(table):
    """Where the game's pointer may be drawn, in table units: at the X pointer (the screen's middle, which
    is the table's) or where SDL last saw it, 400, 300 in the 800 x 600 window it was created as."""
    x, y, w, _ = table
    scale = w / 800
    places = [(400, 300), ((400 - x) / scale, (300 - y) / scale)]
    return [(int(px) - 5, int(py) - 5, int(px) + 30, int(py) + 40) for px, py in places]


def worst_area(a, b, skip):
    """The most samples that differ by more than CHANNEL_LIMIT in one channel within any AREA x AREA
    area (on a grid of 10), leaving out the boxes in `skip`; and that area's corner."""
    w, h = a.width, a.height
    # Running sums of the differing samples, so that every area is counted in four look-ups.
    sums = [[0] * (w + 1) for _ in range(h + 1)]
    for y in range(h):
        left = 0
        above, row = sums[y], sums[y + 1]
        for x in range(w):
            i = (y * w + x) * 3
            if (max(abs(a.rgb[i] - b.rgb[i]), abs(a.rgb[i + 1] - b.rgb[i + 1]), abs(a.rgb[i + 2] - b.rgb[i + 2]))
                    > CHANNEL_LIMIT and not any(l <= x < r and t <= y < bt for l, t, r, bt in skip)):
                left += 1
            row[x + 1] = above[x + 1] + left
    worst, corner = 0, (0, 0)
    for y in range(0, h - AREA + 1, 10):
        for x in range(0, w - AREA + 1, 10):
            n = sums[y + AREA][x + AREA] - sums[y][x + AREA] - sums[y + AREA][x] + sums[y][x]
            if n > worst:
                worst, corner = n, (x, y)
    return worst, corner


def moved_right(image, box):
    """The picture with the area `box` (x, y, w, h) drawn one pixel further right."""
    x, y, w, h = box
    rgb = bytearray(image.rgb)
    for row in range(y, y + h):
        start = (row * image.width + x) * 3
        rgb[start + 3:start + 3 + w * 3] = image.rgb[start:start + w * 3]
    return Image(image.width, image.height, bytes(rgb))


def mirrored_bars(image, table):
    """Samples of the bars beside the table that are not its edge's felt mirrored, over rows where no card
    lies at the table's sides (table units 200 to 400, clear of the pointer)."""
    x, y, w, h = table
    scale = w / 800
    wrong = 0
    for ty in range(200, 400, 3):
        row = y + int(ty * scale)
        for k in range(0, x, 3):
            wrong += image.pixel(x - 1 - k, row) != image.pixel(x + k, row)
            wrong += image.pixel(x + w + k, row) != image.pixel(x + w - 1 - k, row)
    return wrong


def test():
    game = sys.argv[1]
    with scratch_folder("quindora-e2e-large-") as folder:
        cache = os.path.join(folder, "cache")
        os.makedirs(cache)
        shots = {}
        runs = [(name, screen, []) for name, screen, _ in SCREENS] + [("window", "1024x768x24", ["--windowed"])]
        for name, screen, args in runs:
            with private_display(screen) as display:
                env = game_env(display, cache)
                shot = os.path.join(folder, f"{name}.bmp")
                status, _, err = run([game, "--no-options", *args, "--seed", "5", "--frames", FRAMES,
                                      "--screenshot", shot], env, timeout=120)
                check(status == 0, f"{name}: exit status {status}: {err.strip()}")
                shots[name] = shot
        window = load_image(shots["window"])
        check((window.width, window.height) == (800, 600), f"the window's screenshot is {window.width} x {window.height}")
        sharp_window = sharpness(shots["window"], HAND)

        for name, screen, table in SCREENS:
            large = load_image(shots[name])
            width, height = map(int, screen.split("x")[:2])
            check((large.width, large.height) == (width, height),
                  f"{name}: the screenshot is {large.width} x {large.height}")
            tx, ty, tw, _ = table
            scale = tw / 800
            x, y, w, h = HAND
            hand = (tx + round(scale * x), ty + round(scale * y), round(scale * w), round(scale * h))
            sharp = sharpness(shots[name], hand)
            log(f"{name}: hand cards' sharpness {sharp:.1f} at {scale:g} times the size, {sharp_window:.1f} in the window")
            check(sharp >= 35, f"{name}: the hand cards are soft ({sharp:.1f})")

            fringe = sum(1 for p in large.pixels((hand[0], hand[1], hand[0] + hand[2], hand[1] + hand[3]))
                         if p[0] > 200 and p[1] < 60 and p[2] > 200)
            check(fringe == 0, f"{name}: {fringe} magenta pixels on the hand cards")
            if tx > 0:
                wrong = mirrored_bars(large, table)
                check(wrong == 0, f"{name}: {wrong} samples of the bars are not the felt mirrored")

            small = table_at_800(shots[name], table)
            skip = [CLOCK, *pointer_boxes(table)]
            worst, corner = worst_area(small, window, skip)
            log(f"{name}: table at 800 x 600 against the window's: at most {worst} samples differ by more than "
                f"{CHANNEL_LIMIT} in a {AREA} x {AREA} area (at {corner})")
            check(worst < AREA_LIMIT, f"{name}: {worst} samples differ near {corner}: the table is not the same")
            if name == "wide":
                # The comparison would see a card one pixel off: the window's own top hand card moved by one.
                off, _ = worst_area(small, moved_right(window, TOP_HAND_CARD), skip)
                log(f"{name}: against the window's picture with a card one pixel off: {off}")
                check(off >= AREA_LIMIT, f"a card one pixel off differs in only {off} samples: the comparison is blind")


if __name__ == "__main__":
    main(test)
