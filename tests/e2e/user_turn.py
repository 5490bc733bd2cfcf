#!/usr/bin/env python3
# The user's turn played with real mouse clicks: a hand card is dropped on the table, then the cards to
# capture are chosen with left clicks (select) and a right click (deselect), and leave for our pile.
# Usage: user_turn.py GAME [SCREENSHOT.png]  (the optional PNG keeps the table at the user's next turn)
import os
import sys
import time

from e2e_lib import (check, click, felt_range, game_env, game_window, grab_screen, log, main, press_key,
                     private_display, scratch_folder, start, stop, unpack_folder, wait_for_end, wait_until,
                     xdotool, TestFailure)

# Seed 180 in the "Velmo " game: the user leads. Hand places 0..2 hold the queen of clubs, the king of
# coins and the three of coins; table places 0..3 hold the seven of cups, three of swords, two of coins
# and ace of cups. The king (10) takes seven + three, or seven + two + ace: a real choice, made with
# clicks. The next three seats take nothing, so the three of swords stays until the user's next turn.
ARGS = ["--no-options", "--windowed", "--mode", "velmo", "--seed", "180"]
KING_OF_COINS = 1                                           # its hand place
SEVEN_CUPS, THREE_SWORDS, TWO_COINS, ACE_CUPS = range(4)    # their table places
PLAYED_PLACE = 4                                            # the first free table place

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

    def __init__(self, env, folder, geometry):
        self.env, self.folder = env, folder
        self.x, self.y, self.width, self.height = geometry
        self.shots = 0

    def look(self):
        self.shots += 1
        path = os.path.join(self.folder, f"table{self.shots % 4}.bmp")
        area = (self.x, self.y, self.width, self.height)
        image = wait_until("a screenshot", lambda: grab_screen(self.env, path, area), timeout=30)
        return image, felt_range(image)

    def cards(self):
        """Which table places and hand places show a card, and whether our pile does."""
        image, felt = self.look()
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


def play_the_turn(table):
    # The deal is over and the user's turn waits: three cards in hand, four on the table.
    table.settled("the end of the deal", ({0, 1, 2, 3}, {0, 1, 2}, False))
    log("deal over: the user's turn")

    table.click(centre(hand_region(KING_OF_COINS)))
    table.settled("the king on the table", ({0, 1, 2, 3, PLAYED_PLACE}, {0, 2}, False))
    log("the king left the hand and lies on the table; the capture waits for the user's choice")
    unselected, _ = table.look()

    def selected(place, image):
        return table.changed_pixels(unselected, image, place) >= 100

    # A left click selects the three of swords (3 is not 10): its selection frame shows, nothing is taken;
    # a right click deselects it again.
    table.click(centre(table_region(THREE_SWORDS)))
    image, _ = table.look()
    log(f"three of swords selected: {table.changed_pixels(unselected, image, THREE_SWORDS)} pixels changed")
    check(selected(THREE_SWORDS, image), "no selection frame on the three of swords")
    table.click(centre(table_region(THREE_SWORDS)), button=3)
    image, _ = table.look()
    check(not selected(THREE_SWORDS, image), "the three of swords still looks selected after a right click")

    # Seven and ace make 8: both framed, still nothing taken.
    for place in (SEVEN_CUPS, ACE_CUPS):
        table.click(centre(table_region(place)))
    image, _ = table.look()
    check(selected(SEVEN_CUPS, image) and selected(ACE_CUPS, image), "seven and ace are not both framed")
    check(not selected(THREE_SWORDS, image), "the three of swords looks selected")
    check(table.cards()[0] == {0, 1, 2, 3, PLAYED_PLACE}, "a card left the table before the choice was whole")

    # The two of coins completes 7 + 1 + 2 = 10: taken at once, with the king, to our pile. The three of
    # swords stays; the next seat's card will take the seven's free place, the next one the two's.
    table.click(centre(table_region(TWO_COINS)))
    seen = []

    def captured():
        seen.append(table.cards())
        on_table, hand, pile = seen[-1]
        return pile and THREE_SWORDS in on_table and not on_table & {TWO_COINS, ACE_CUPS, PLAYED_PLACE}

    try:
        wait_until("the capture on our pile", captured, timeout=60, interval=0.1)
    except TestFailure:
        changes = [state for i, state in enumerate(seen) if i == 0 or state != seen[i - 1]]
        log("table places, hand places, our pile:", changes)
        raise
    log("seven, ace, two and the king went to our pile; the three of swords stays")

    # The other three seats play without capturing, and the user's turn comes again.
    table.settled("the user's next turn", ({0, 1, 2, 3}, {0, 2}, True))
    log("the user's turn again")


def test():
    game = sys.argv[1]
    keep_screenshot = sys.argv[2] if len(sys.argv) > 2 else None
    with scratch_folder("quindora-e2e-turn-") as folder, private_display() as display:
        cache = os.path.join(folder, "cache")
        os.makedirs(cache)
        env = game_env(display, cache)
        game_run = start([game, *ARGS], env)
        try:
            window, geometry = wait_until("the game window", lambda: game_window(env), timeout=120)
            table = Table(env, folder, geometry)
            xdotool(env, "mousemove", "--sync", table.x + REST[0], table.y + REST[1])
            play_the_turn(table)
            if keep_screenshot:
                table.look()[0].save_png(keep_screenshot)
            press_key(env, window, "Escape")
            status, err = wait_for_end(game_run, "Escape")
        finally:
            stop(game_run)
        check(status == 0, f"exit status {status} after Escape: {err.strip()}")
        check(not os.path.exists(unpack_folder(cache)), f"{unpack_folder(cache)} is left behind")


if __name__ == "__main__":
    main(test)
