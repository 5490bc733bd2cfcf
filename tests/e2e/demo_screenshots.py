#!/usr/bin/env python3
# The real game in its demonstration (the computer plays every seat) under a private X server: screenshots
# taken with --frames/--screenshot during the deal, in play and on the score page, checked pixel by pixel.
# Usage: demo_screenshots.py GAME deal|play|score
import os
import shutil
import sys
import time

from e2e_lib import (check, felt_range, game_env, load_image, log, luminance, main, percentile,
                     private_display, run, scratch_folder, TestFailure)

SEED = "3"

# Seat 0's hand card i lies at x = 5 + 58 i, y = 420 (Royal cards: 91 x 151); each region below keeps
# inside the part of a card that the next one does not cover, and inside every random shift of a card.
def hand0_card(i):
    return (10 + 58 * i, 430, 58 + 58 * i, 560)


STOCK = (20, 20, 90, 140)             # the stock's cards at x 7..104, y 5
HANDS = {"seat 3 (top left)": (150, 20, 220, 140), "seat 2 (top right)": (620, 20, 690, 140),
         "seat 1 (bottom right)": (620, 435, 690, 560)}
PILES = {"our pile": (50, 250, 130, 380), "their pile": (640, 250, 720, 380)}
# Table places (x, y) on the 800 x 600 table; a card lies up to 11 px right and 7 px below its place.
TABLE_PLACES = [(195, 203), (336, 39), (477, 203), (336, 359), (336, 203), (477, 359), (195, 359),
                (477, 39), (195, 39), (375, 164), (297, 242), (375, 242), (297, 164)]


def table_place(x, y):
    return (x + 15, y + 12, x + 85, y + 145)


def shows_card(felt, image, rect):
    return felt.share(image, rect) < 0.3


def shows_felt(felt, image, rect):
    return felt.share(image, rect) > 0.9


def screenshot(game, frames, folder):
    """Runs the demonstration for a number of frames and returns its last frame."""
    shot = os.path.join(folder, f"frame{frames}.bmp")
    cache = os.path.join(folder, f"cache{frames}")
    os.makedirs(cache)
    with private_display() as display:
        started = time.monotonic()
        status, out, err = run([game, "--no-options", "--windowed", "--demo", "--seed", SEED, "--frames",
                                str(frames), "--screenshot", shot], game_env(display, cache), timeout=600)
        log(f"{frames} frames: exit {status} after {time.monotonic() - started:.1f} s")
    check(status == 0, f"the game ended with status {status}: {err.strip()}")
    check(not os.path.exists(os.path.join(cache, "quindora", "res")),
          "the unpacked pictures were left behind")
    image = load_image(shot)
    if os.environ.get("QUINDORA_E2E_KEEP"):  # a folder to keep the screenshots in, for a look at a failure
        shutil.copy(shot, os.environ["QUINDORA_E2E_KEEP"])
    check((image.width, image.height) == (800, 600), f"screenshot is {image.width}x{image.height}")
    return image


def describe(felt, image):
    """Which places of the table show cards, for the log of a failure."""
    parts = [f"stock={shows_card(felt, image, STOCK)}"]
    parts += [f"{name}={shows_card(felt, image, rect)}" for name, rect in {**HANDS, **PILES}.items()]
    parts.append(f"seat 0 cards={sum(shows_card(felt, image, hand0_card(i)) for i in range(3))}")
    parts.append(f"table cards={sum(shows_card(felt, image, table_place(*p)) for p in TABLE_PLACES)}")
    return ", ".join(parts)


def check_deal(game, folder):
    # The deal goes card by card in flights counted in frames, with no timed waits: from frame 80 until
    # the four table cards come near frame 160, the other three hands hold cards and the table is bare.
    image = screenshot(game, 95, folder)
    felt = felt_range(image)
    log("deal:", describe(felt, image))
    check(shows_card(felt, image, STOCK), "no stock at the top left during the deal")
    for name, rect in HANDS.items():
        check(shows_card(felt, image, rect), f"no cards dealt to {name}")
    for x, y in TABLE_PLACES[:8]:  # place 8 lies under seat 3's hand
        check(shows_felt(felt, image, table_place(x, y)), f"a card on table place ({x}, {y}) before the deal")
    for name, rect in PILES.items():
        check(shows_felt(felt, image, rect), f"{name} shows cards before any play")


def check_play(game, folder):
    # From frame 350 to past 1500 the first hand is under way: seat 1 captured with the first play.
    image = screenshot(game, 600, folder)
    felt = felt_range(image)
    log("play:", describe(felt, image))
    check(shows_card(felt, image, STOCK), "the stock at the top left is gone in the first deal")
    held = [i for i in range(3) if shows_card(felt, image, hand0_card(i))]
    check(held, "seat 0 holds no card at the bottom left")
    table = [p for p in TABLE_PLACES if shows_card(felt, image, table_place(*p))]
    check(table, "no card on the table")
    check(any(shows_card(felt, image, rect) for rect in PILES.values()), "no captured pile")
    # The user's cards are drawn face up: mostly the light face, where a back would be dark red.
    light = sum(1 for p in image.pixels(hand0_card(held[0])) if luminance(p) > 180)
    check(light > 0.3 * 48 * 130, f"seat 0's card {held[0]} does not show its face ({light} light pixels)")


# The score sheet: text line k starts at x 213, y 94 + 31 k; glyphs fill rows 2..22 of a 27-pixel cell.
# The sheet's vertical ruling line at x ~369 is left out of every band.
def text_band(k):
    return (213, 94 + 31 * k + 2, 356, 94 + 31 * k + 22)


SCORE_FELT = [(0, 160, 150, 415), (640, 160, 800, 415)]  # beside the sheet
SCORE_PAGE_FRAME = 2950  # on an idle machine the page shows from about frame 2830 to 3050


def classify_score_page(image):
    """'score' on the score page, 'before' while the first hand is still played, 'after' in the next deal."""
    felt = felt_range(image, SCORE_FELT)
    if felt.share(image, (170, 20, 610, 540)) < 0.02:
        return "score", felt
    stock = shows_card(felt, image, STOCK)
    piles = any(shows_card(felt, image, rect) for rect in PILES.values())
    return ("after" if stock and not piles else "before"), felt


def check_score(game, folder):
    # The first hand ends near frame 2850 on an idle machine, earlier when the machine is busy (the waits
    # after each play are timed, flights are counted in frames); the demonstration leaves the page up for
    # 4 s, about 200 frames. Start inside that window, and step towards it when a busy machine shifts it.
    frames, step = SCORE_PAGE_FRAME, 160
    for _ in range(5):
        image = screenshot(game, frames, folder)
        where, felt = classify_score_page(image)
        log(f"frame {frames}: {where}")
        if where == "score":
            break
        frames += step if where == "before" else -step
        step = max(40, step * 3 // 4)
    else:
        raise TestFailure("no screenshot showed the score page")

    # Nothing of the table shows beside the sheet.
    for name, rect in {"seat 0's hand": (10, 430, 150, 560), "the stock": (10, 10, 150, 150),
                       "seat 1's hand": (640, 430, 790, 560), "seat 2's hand": (640, 10, 790, 150),
                       "their pile": (640, 250, 726, 391)}.items():
        check(shows_felt(felt, image, rect), f"{name} is still drawn over the score page")

    paper_lum = percentile([luminance(p) for p in image.pixels((500, 330, 600, 400))], 0.5)
    check(paper_lum > 150, f"the sheet is not light (luminance {paper_lum})")

    def ink(rect):
        return sum(1 for p in image.pixels(rect) if luminance(p) < paper_lum * 0.6)

    # The heading, the five count lines and the row of the hand just played carry writing; the empty
    # history lines 7 and 8 carry none.
    for k in range(7):
        count = ink(text_band(k))
        log(f"sheet line {k}: {count} ink pixels")
        check(count >= 40, f"no writing on sheet line {k}")
    for k in (7, 8):
        check(ink(text_band(k)) == 0, f"ink on the empty sheet line {k}")

    # The clock at (700, 572) and the credit line at (5, 572) stay drawn over the felt.
    clock = sum(1 for p in image.pixels((700, 572, 798, 598)) if not felt.contains(p))
    check(clock >= 60, f"no clock digits at the bottom right ({clock} pixels)")
    check(shows_felt(felt, image, (640, 540, 695, 598)), "something is drawn left of the clock")
    credit = sum(1 for p in image.pixels((5, 572, 400, 598)) if not felt.contains(p))
    check(credit >= 300, f"no credit line at the bottom left ({credit} pixels)")
    log(f"clock: {clock} pixels, credit line: {credit} pixels")


def test():
    game, scene = sys.argv[1], sys.argv[2]
    with scratch_folder("quindora-e2e-demo-") as folder:
        {"deal": check_deal, "play": check_play, "score": check_score}[scene](game, folder)


if __name__ == "__main__":
    main(test)
