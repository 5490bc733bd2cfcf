#!/usr/bin/env python3
# The user's turn played with real mouse clicks: a hand card is dropped on the table, then the cards to
# capture are chosen with left clicks (select) and a right click (deselect), and leave for our pile.
# Usage: user_turn.py GAME [SCREENSHOT.png]  (the optional PNG keeps the table once the capture is made)
import os
import shutil
import subprocess
import sys
import time

from e2e_lib import (check, click, felt_range, game_env, grab_screen, log, main, press_key,
                     private_display, scratch_folder, stop, unpack_folder, wait_until, window_geometry,
                     xdotool, TestFailure)

# Seed 214 in the "Velmo " game: the user leads. Hand places 0..2 hold the three of clubs, the queen of
# clubs and the seven of swords; table places 0..3 hold the four of coins, two of coins, five of swords
# and three of swords. The seven takes two of coins + five of swords, or four of coins + three of swords:
# a real choice, made with clicks.
ARGS = ["--no-options", "--windowed", "--mode", "velmo", "--seed", "214"]
SEVEN_OF_SWORDS = 2                                   # its hand place
FOUR_COINS, TWO_COINS, FIVE_SWORDS, THREE_SWORDS = range(4)  # their table places
PLAYED_PLACE = 4                                      # the first free table place

# Table places (x, y); a card lies up to 11 px right and 7 px below its place, 91 x 151 (Royal deck).
TABLE_PLACES = [(195, 203), (336, 39), (477, 203), (336, 359), (336, 203)]
OUR_PILE = (50, 250, 130, 380)   # captured cards of our side gather at (45, 240)
REST = (760, 470)                # a felt spot for the pointer (the game draws it) between clicks


def table_region(place):
    x, y = TABLE_PLACES[place]
    return (x + 15, y + 12, x + 85, y + 145)


def card_area(place):
    """Everything a card at this place may cover, whatever its random shift."""
    x, y = TABLE_PLACES[place]
    return (x, y, x + 102, y + 158)


def hand_region(place):
    return (10 + 58 * place, 430, 58 + 58 * place, 560)


def centre(rect):
    return ((rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2)


class Table:
    """The game window as the user sees it, read through screenshots of the X screen."""

    def __init__(self, env, folder, window):
        self.env, self.folder = env, folder
        self.x, self.y, self.width, self.height = window_geometry(env, window)
        self.shots = 0

    def look(self):
        self.shots += 1
        path = os.path.join(self.folder, f"table{self.shots % 4}.png")
        screen = wait_until("a screenshot", lambda: grab_screen(self.env, path), timeout=30)
        image = screen.crop(self.x, self.y, self.width, self.height)
        return image, felt_range(image), path

    def cards(self):
        """Which table places and hand places show a card, and whether our pile does."""
        image, felt, _ = self.look()
        table = {p for p in range(len(TABLE_PLACES)) if felt.share(image, table_region(p)) < 0.3}
        hand = {p for p in range(3) if felt.share(image, hand_region(p)) < 0.3}
        pile = felt.share(image, OUR_PILE) < 0.3
        return table, hand, pile

    def settled(self, what, expected, timeout=120):
        """Waits until the cards lie as expected and stay so for a second (nothing in flight)."""
        def probe():
            if self.cards() != expected:
                return False
            time.sleep(1)
            return self.cards() == expected
        try:
            wait_until(what, probe, timeout=timeout, interval=0.3)
        except TestFailure:
            log(f"expected table/hand/pile {expected}, last seen {self.cards()}")
            raise

    def click(self, at, button=1):
        click(self.env, self.x + at[0], self.y + at[1], button)
        xdotool(self.env, "mousemove", "--sync", self.x + REST[0], self.y + REST[1])
        time.sleep(0.4)

    def changed_pixels(self, before, after, place):
        return sum(1 for a, b in zip(before.pixels(card_area(place)), after.pixels(card_area(place)))
                   if sum(abs(a[c] - b[c]) for c in range(3)) > 60)


def game_window(env):
    for window in (xdotool(env, "search", "--class", "quindora") or "").split():
        if window_geometry(env, window)[2:] == (800, 600):
            return window
    return None


def play_the_turn(table):
    # The deal is over and the user's turn waits: three cards in hand, four on the table.
    table.settled("the end of the deal", ({0, 1, 2, 3}, {0, 1, 2}, False))
    log("deal over: the user's turn")

    table.click(centre(hand_region(SEVEN_OF_SWORDS)))
    table.settled("the seven on the table", ({0, 1, 2, 3, PLAYED_PLACE}, {0, 1}, False))
    log("the seven left the hand and lies on the table; the capture waits for the user's choice")
    unselected, _, _ = table.look()

    # A left click selects the two of coins: the selection frame shows, nothing is taken yet.
    table.click(centre(table_region(TWO_COINS)))
    selected, _, _ = table.look()
    framed = table.changed_pixels(unselected, selected, TWO_COINS)
    log(f"two of coins selected: {framed} pixels changed")
    check(framed >= 100, "no selection frame on the two of coins")
    check(table.cards() == ({0, 1, 2, 3, PLAYED_PLACE}, {0, 1}, False), "a card left before the choice")

    # The three of swords is a wrong choice (2 + 3 is not 7): selected, then deselected with a right click.
    table.click(centre(table_region(THREE_SWORDS)))
    wrong, _, _ = table.look()
    check(table.changed_pixels(unselected, wrong, THREE_SWORDS) >= 100, "no selection frame on the three")
    table.click(centre(table_region(THREE_SWORDS)), button=3)
    deselected, _, _ = table.look()
    left_over = table.changed_pixels(unselected, deselected, THREE_SWORDS)
    check(left_over < 20, f"the three of swords still looks selected ({left_over} pixels)")
    check(table.changed_pixels(unselected, deselected, TWO_COINS) >= 100, "the two of coins lost its frame")
    check(table.cards()[0] == {0, 1, 2, 3, PLAYED_PLACE}, "a card left the table after the right click")

    # The five of swords completes 2 + 5 = 7: taken at once, with the seven, to our pile. The next seat
    # plays soon after (its card takes the first free place, the two's), so look while the pile forms.
    table.click(centre(table_region(FIVE_SWORDS)))

    def captured():
        on_table, hand, pile = table.cards()
        return pile and {FOUR_COINS, THREE_SWORDS} <= on_table and not on_table & {FIVE_SWORDS, PLAYED_PLACE}

    wait_until("the capture on our pile", captured, timeout=60, interval=0.1)
    log("two of coins, five of swords and the seven went to our pile; four of coins and three stay")


def test():
    game = sys.argv[1]
    keep_screenshot = sys.argv[2] if len(sys.argv) > 2 else None
    with scratch_folder("quindora-e2e-turn-") as folder, private_display() as display:
        cache = os.path.join(folder, "cache")
        os.makedirs(cache)
        env = game_env(display, cache)
        game_run = subprocess.Popen([game, *ARGS], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                    text=True, start_new_session=True)
        try:
            window = wait_until("the game window", lambda: game_window(env), timeout=120)
            table = Table(env, folder, window)
            xdotool(env, "mousemove", "--sync", table.x + REST[0], table.y + REST[1])
            play_the_turn(table)
            if keep_screenshot:
                _, _, path = table.look()
                shutil.copy(path, keep_screenshot)
            press_key(env, window, "Escape")
            try:
                status = game_run.wait(timeout=60)
            except subprocess.TimeoutExpired:
                raise TestFailure("the game did not end after Escape")
            err = game_run.stderr.read()
        finally:
            stop(game_run)
        check(status == 0, f"exit status {status} after Escape: {err.strip()}")
        check(not os.path.exists(unpack_folder(cache)), f"{unpack_folder(cache)} is left behind")


if __name__ == "__main__":
    main(test)
