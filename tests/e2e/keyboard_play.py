#!/usr/bin/env python3
# The user's turn played with keys alone under a private X server: the hint marks the hand cards, the
# focus moves to the king and Enter plays it; in the capture choice Space, the arrows and Space again take
# seven + two + ace. Then the guides, the pause sign, the page of keys and F11 back and forth.
# Usage: keyboard_play.py GAME [SCREENSHOT.png]  (the optional PNG keeps the table with hint and guides)
import os
import sys
import time

from e2e_lib import (check, game_env, game_window, grab_screen, log, luminance, main, press_key, private_display,
                     scratch_folder, start, stop, unpack_folder, wait_for_end, wait_until, windows, xdotool,
                     TestFailure)
from user_turn import (ARGS, OUR_PILE, PLAYED_PLACE, REST, TABLE_PLACES, THREE_SWORDS, TWO_COINS, ACE_CUPS,
                       SEVEN_CUPS, Table, card_area, hand_region)

# The deal of user_turn.py (seed 180, "Velmo "): the user leads with the queen of clubs, the king and the
# three of coins in hand places 0..2; every one of them captures something on the table.
HAND_X = [5, 63, 121]  # hand places of the Royal deck, 91 x 151, at y 420
HAND_Y = 420


def hint_spot(place):
    """Where the hint's mark lies on hand card `place`: its lower left corner."""
    x = HAND_X[place]
    return (x + 5, HAND_Y + 124, x + 27, HAND_Y + 146)


def focus_edge(place):
    """The left side of the focus ring round hand card `place`, 6 pixels outside the card."""
    x = HAND_X[place]
    return (x - 6, HAND_Y + 20, x - 3, HAND_Y + 130)


def amber(p):
    return p[0] > 220 and 150 < p[1] < 215 and p[2] < 90


def count(image, rect, test):
    return sum(1 for p in image.pixels(rect) if test(p))


def changed(before, after, rect):
    return sum(1 for a, b in zip(before.pixels(rect), after.pixels(rect))
               if sum(abs(a[c] - b[c]) for c in range(3)) > 60)


class Keys:
    def __init__(self, env, window, table):
        self.env, self.window, self.table = env, window, table

    def press(self, *keys):
        for key in keys:
            press_key(self.env, self.window, key)
            time.sleep(0.3)

    def look(self):
        return self.table.look()[0]


def play_the_turn_by_keys(keys, table):
    table.settled("the end of the deal", ({0, 1, 2, 3}, {0, 1, 2}, False))
    plain = keys.look()

    keys.press("h")
    image = keys.look()
    for place in range(3):
        n = changed(plain, image, hint_spot(place))
        log(f"hint mark on hand card {place}: {n} pixels changed")
        check(n >= 100, f"no hint mark on hand card {place}")

    keys.press("Right", "Right")
    image = keys.look()
    ring = count(image, focus_edge(1), amber)
    log(f"focus ring beside the king: {ring} amber pixels")
    check(ring >= 150, "no focus ring round the king after Right, Right")
    check(count(image, focus_edge(0), amber) < 20, "a focus ring round the queen")

    keys.press("Return")
    table.settled("the king on the table", ({0, 1, 2, 3, PLAYED_PLACE}, {0, 2}, False))
    log("Enter played the king; the capture choice waits")
    unselected = keys.look()

    # The focus came along from the hand and lies on the topmost table card, the three; Tab goes on in
    # reading order to the seven, Space selects it, Right goes to the two, Down to the ace; seven + two +
    # ace make the king's ten and are taken.
    keys.press("Tab", "space", "Right", "space")
    image = keys.look()
    for place in (SEVEN_CUPS, TWO_COINS):
        check(changed(unselected, image, card_area(place)) >= 100, f"table card {place} is not framed")
    check(table.cards()[0] == {0, 1, 2, 3, PLAYED_PLACE}, "a card left the table before the choice was whole")
    keys.press("Down", "space")
    wait_until("the capture on our pile", lambda: table.cards()[2] and THREE_SWORDS in table.cards()[0],
               timeout=60, interval=0.2)
    log("seven, two and ace went to our pile by keys")
    table.settled("the user's next turn", ({0, 1, 2, 3}, {0, 2}, True))


def check_guides_pause_and_keys_page(keys, table):
    before = keys.look()
    keys.press("g")
    image = keys.look()
    score = changed(before, image, (726, 5, 800, 120))
    log(f"guides: {score} pixels changed at the match score")
    check(score >= 150, "no match score at the top right with the guides on")
    turn_mark = changed(before, image, (15, 401, 33, 419))
    check(turn_mark >= 30, "no turn mark above the user's hand")

    keys.press("p")
    paused = keys.look()
    sign = changed(image, paused, (361, 533, 463, 560))  # in the status line's place
    log(f"pause sign: {sign} pixels changed")
    check(sign >= 150, "no PAUSED sign with the guides on")
    keys.press("p")

    keys.press("F1")
    page = keys.look()
    check(changed(image, page, card_area(THREE_SWORDS)) >= 1000, "the page of keys does not cover the table")
    ink = count(page, (60, 80, 300, 500), lambda p: luminance(p) > 150)
    check(ink >= 1000, f"no keys written on the page ({ink} light pixels)")
    keys.press("x")
    back = keys.look()
    check(changed(image, back, card_area(THREE_SWORDS)) < 100, "the table did not come back after a key")
    log("guides, pause sign and the page of keys show and go")


def whole_screen(env, folder, name):
    path = os.path.join(folder, name)
    return wait_until("a screenshot of the screen", lambda: grab_screen(env, path), timeout=30)


def screen_changes(before, after):
    return sum(1 for a, b in zip(before.pixels((0, 0, before.width, before.height)),
                                 after.pixels((0, 0, after.width, after.height)))
               if sum(abs(a[c] - b[c]) for c in range(3)) > 60)


def check_full_screen_switch(env, keys, table, window, folder):
    """F11 and Alt+Enter back and forth. Without a window manager the window is not made full screen as a
    desktop would, but SDL still stretches it over the whole screen: the screen must change, widely, and
    come back to the same picture after the second press."""
    def switch_and_back(press, name):
        before = whole_screen(env, folder, "before.bmp")
        press()
        switched = wait_until(f"{name} to fill the screen",
                              lambda: (lambda shot: shot if screen_changes(before, shot) > 100000 else None)(
                                  whole_screen(env, folder, "switched.bmp")), timeout=15, interval=0.3)
        log(f"{name}: {screen_changes(before, switched)} pixels of the screen changed")
        press()
        wait_until(f"the window back after {name} twice",
                   lambda: screen_changes(before, whole_screen(env, folder, "back.bmp")) < 300,
                   timeout=15, interval=0.3)
        check(game_window(env) is not None, f"the 800 x 600 window is gone after {name} twice")

    # The pointer's place on the table moves with the window, which hides the keyboard's focus ring: the
    # pointer moves first, so that the picture before holds no ring either.
    xdotool(env, "mousemove", "--sync", table.x + REST[0] + 5, table.y + REST[1])
    time.sleep(0.3)
    switch_and_back(lambda: keys.press("F11"), "F11")

    def alt_enter():
        xdotool(env, "windowfocus", "--sync", window)
        xdotool(env, "keydown", "alt")
        press_key(env, window, "Return")
        xdotool(env, "keyup", "alt")
        time.sleep(0.3)
    switch_and_back(alt_enter, "Alt+Enter")
    check(table.cards() == ({0, 1, 2, 3}, {0, 2}, True), "Alt+Enter played a card")
    log("F11 and Alt+Enter fill the screen and come back, keeping the window and the table")


def test():
    game = sys.argv[1]
    keep_screenshot = sys.argv[2] if len(sys.argv) > 2 else None
    with scratch_folder("quindora-e2e-keys-") as folder, private_display() as display:
        cache = os.path.join(folder, "cache")
        os.makedirs(cache)
        env = game_env(display, cache)
        game_run = start([game, *ARGS], env)
        try:
            window, geometry = wait_until("the game window", lambda: game_window(env), timeout=120)
            table = Table(env, folder, geometry)
            xdotool(env, "mousemove", "--sync", table.x + REST[0], table.y + REST[1])
            keys = Keys(env, window, table)
            play_the_turn_by_keys(keys, table)
            check_guides_pause_and_keys_page(keys, table)
            if keep_screenshot:
                keys.press("h")
                keys.look().save_png(keep_screenshot)
                keys.press("h")
            check_full_screen_switch(env, keys, table, window, folder)
            press_key(env, window, "Escape")
            status, err = wait_for_end(game_run, "Escape")
        finally:
            stop(game_run)
        check(status == 0, f"exit status {status} after Escape: {err.strip()}")
        check(not os.path.exists(unpack_folder(cache)), f"{unpack_folder(cache)} is left behind")


if __name__ == "__main__":
    main(test)
