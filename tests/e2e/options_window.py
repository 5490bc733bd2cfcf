#!/usr/bin/env python3
# The options window driven with real clicks: choose the Toscane deck and the "Velmo " game, press play,
# see the game use that deck and that game, then leave with Escape. And one way through the "Play with
# others" tab: a join without an address is refused in the window, then typed fields end it.
# Usage: options_window.py GAME [SCREENSHOT.png]  (the optional PNG keeps the Deck tab as first shown)
import os
import sys
import time

from e2e_lib import (check, click, felt_range, game_env, game_window, grab_screen, log, luminance, main,
                     press_key, private_display, scratch_folder, start, stop, unpack_folder, wait_for_end,
                     wait_until, window_geometry, windows, xdotool, TestFailure)

# A deal where seat 3 leads with the ace of coins onto four table cards. In the "Velmo " game the ace
# captures nothing and five cards lie on the table when the user's turn comes; in the default game the ace
# would take them all.
SEED = "85"
VELMO_TABLE_CARDS = 5

# Widget centres relative to the options window (640 x 652, GTK's default theme and font: the Options tab's
# three computer levels make it taller than its default 540), measured on a
# screenshot of the window; each click is checked on a screenshot afterwards.
DECK_TAB = (47, 28)
OPTIONS_TAB = (411, 28)
TAB_UNDERLINE_Y = 45               # the active tab is underlined in the theme's accent colour
DECK_RADIOS = {"Royal": (35, 70), "Grafop": (35, 127), "Camoin": (35, 184)}
MODE_RADIOS = {"Quindora": (35, 70), "Velmo ": (35, 131)}
PLAY_BUTTON = (598, 623)
EXIT_BUTTON = (530, 623)
OTHERS_TAB = (520, 28)
NAME_FIELD = (262, 116)
JOIN_ADDRESS = (200, 499)
JOIN_CODE = (288, 537)
JOIN_BUTTON = (549, 537)
NET_MESSAGE_AREA = (20, 564, 620, 596)  # below the join frame, where a refusal is written

# Table places of the first cards laid (x, y), and seat 0's third hand card: x 121..220 for the Toscane
# cards (99 px wide), 121..212 for the default deck (91 px).
TABLE_PLACES = [(195, 203), (336, 39), (477, 203), (336, 359), (336, 203), (477, 359), (195, 359), (477, 39)]
THIRD_CARD_RIGHT_EDGE = (214, 440, 219, 560)
PAST_THIRD_CARD = (224, 440, 232, 560)


def distance(a, b):
    return sum((a[c] - b[c]) ** 2 for c in range(3)) ** 0.5


class OptionsWindow:
    def __init__(self, env, window, folder):
        self.env, self.window, self.folder = env, window, folder
        geometry = window_geometry(env, window)
        check(geometry is not None, "the options window went away")
        self.x, self.y, self.width, self.height = geometry
        self.shots = 0

    def screenshot(self):
        self.shots += 1
        path = os.path.join(self.folder, f"options{self.shots}.bmp")
        area = (self.x, self.y, self.width, self.height)
        return wait_until("a screenshot", lambda: grab_screen(self.env, path, area), timeout=30)

    def click(self, at):
        click(self.env, self.x + at[0], self.y + at[1])
        time.sleep(0.5)

    @staticmethod
    def accent_near(image, at, accent):
        """How many pixels of the theme's accent colour lie within 7 px of a point."""
        x0, y0 = at
        return sum(1 for p in image.pixels((x0 - 7, y0 - 7, x0 + 8, y0 + 8)) if distance(p, accent) < 60)

    def chosen(self, image, radios, accent):
        return [name for name, at in radios.items() if self.accent_near(image, at, accent) >= 12]


def tab_accent(image, active, inactive):
    """The accent colour under the active tab, told apart from the tab strip under an inactive one."""
    accent = image.pixel(active[0], TAB_UNDERLINE_Y)
    plain = image.pixel(inactive[0], TAB_UNDERLINE_Y)
    check(distance(accent, plain) > 60, f"no tab underline told apart: {accent} vs {plain}")
    return accent


def options_window(env):
    # GTK also makes a small hidden leader window of the same class; the options window is the big one.
    for window, geometry in windows(env, "--onlyvisible", "--name", "^Quindora$"):
        if geometry[2] >= 300:
            return window
    return None


def open_options_window(env, folder):
    window = wait_until("the options window", lambda: options_window(env), timeout=60)
    time.sleep(1)  # let GTK place and draw it
    options = OptionsWindow(env, window, folder)
    log(f"options window {options.width}x{options.height} at ({options.x}, {options.y})")
    check((options.width, options.height) == (640, 652), "the options window is not 640 x 652")
    return options


def choose_in_options_window(env, folder, keep_screenshot):
    options = open_options_window(env, folder)

    image = options.screenshot()
    if keep_screenshot:
        image.save_png(keep_screenshot)
    accent = tab_accent(image, DECK_TAB, OPTIONS_TAB)
    check(options.chosen(image, DECK_RADIOS, accent) == ["Royal"], "the Sicily deck is not the one preset")

    options.click(DECK_RADIOS["Camoin"])
    image = options.screenshot()
    check(options.chosen(image, DECK_RADIOS, accent) == ["Camoin"],
          f"after the click the chosen deck is {options.chosen(image, DECK_RADIOS, accent)}")

    options.click(OPTIONS_TAB)
    image = options.screenshot()
    check(distance(image.pixel(OPTIONS_TAB[0], TAB_UNDERLINE_Y), accent) < 60, "the Options tab did not open")
    check(options.chosen(image, MODE_RADIOS, accent) == ["Quindora"], "the Quindora game is not preset")

    options.click(MODE_RADIOS["Velmo "])
    image = options.screenshot()
    check(options.chosen(image, MODE_RADIOS, accent) == ["Velmo "],
          f"after the click the chosen game is {options.chosen(image, MODE_RADIOS, accent)}")

    options.click(PLAY_BUTTON)


def table_cards(felt, image):
    return sum(1 for x, y in TABLE_PLACES if felt.share(image, (x + 15, y + 12, x + 85, y + 145)) < 0.3)


def check_game(env, folder):
    window, (x, y, width, height) = wait_until("the game window", lambda: game_window(env), timeout=120)
    log(f"game window at ({x}, {y})")
    path = os.path.join(folder, "game.bmp")

    def table_now():
        image = grab_screen(env, path, (x, y, width, height))
        if image is None:
            return None
        felt = felt_range(image)
        return image, felt, table_cards(felt, image)

    # The user's turn comes once the deal is over and seat 3 has played its ace; then nothing moves.
    def settled_with_velmo_table():
        image, felt, count = table_now() or (None, None, -1)
        if count != VELMO_TABLE_CARDS:
            return None
        time.sleep(4)  # a capture would have gathered the cards by now
        again = table_now()
        return again if again and again[2] == VELMO_TABLE_CARDS else None

    try:
        image, felt, count = wait_until(f"{VELMO_TABLE_CARDS} cards on the table at the user's turn",
                                        settled_with_velmo_table, timeout=180, interval=0.5)
    except TestFailure:
        last = table_now()
        log(f"table cards seen last: {last[2] if last else 'no screenshot'}")
        raise
    log(f"{count} cards on the table at the user's turn: the ace captured nothing")

    for i in range(3):
        share = felt.share(image, (10 + 58 * i, 430, 58 + 58 * i, 560))
        check(share < 0.3, f"seat 0's hand card {i} is missing")
    right_edge = felt.share(image, THIRD_CARD_RIGHT_EDGE)
    past = felt.share(image, PAST_THIRD_CARD)
    log(f"felt share at x 214..219: {right_edge:.2f}, at x 224..232: {past:.2f}")
    check(right_edge < 0.3, "seat 0's third card ends before x 214: these are not the 99 px Toscane cards")
    check(past > 0.9, "seat 0's third card reaches past x 224")
    return window


def check_exit_button(game, display, folder):
    """Exit ends the program at once, before anything is unpacked."""
    cache = os.path.join(folder, "exit-cache")
    os.makedirs(cache)
    env = game_env(display, cache)
    game_run = start([game], env)
    try:
        options = open_options_window(env, folder)
        options.click(EXIT_BUTTON)
        status, err = wait_for_end(game_run, "the Exit button")
    finally:
        stop(game_run)
    check(status == 0, f"exit status {status} after the Exit button: {err.strip()}")
    check(not os.path.exists(os.path.join(cache, "quindora")), "the Exit button left files behind")
    log("Exit button: the program ended with status 0")


def ink_in(image, area):
    return sum(1 for p in image.pixels(area) if luminance(p) < 100)


def check_play_with_others(game, display, folder):
    """The network tab: "Join the table" without an address says so in the window, which stays; with an
    address and a code typed in, it ends the window as the play button does."""
    cache = os.path.join(folder, "others-cache")
    os.makedirs(cache)
    env = game_env(display, cache)
    game_run = start([game, "--windowed"], env)
    try:
        options = open_options_window(env, folder)
        accent = tab_accent(options.screenshot(), DECK_TAB, OPTIONS_TAB)
        options.click(OTHERS_TAB)
        image = options.screenshot()
        check(distance(image.pixel(OTHERS_TAB[0], TAB_UNDERLINE_Y), accent) < 60,
              "the Play with others tab did not open")
        check(ink_in(image, NET_MESSAGE_AREA) == 0, "a message shows before any button was pressed")

        options.click(JOIN_BUTTON)
        image = options.screenshot()
        check(window_geometry(env, options.window) is not None,
              "a join without an address closed the window")
        check(ink_in(image, NET_MESSAGE_AREA) > 50,
              "a join without an address shows no message in the window")
        log("join without an address: refused in the window")

        for field, text in ((NAME_FIELD, "Ada"), (JOIN_ADDRESS, "127.0.0.1"), (JOIN_CODE, "XY12ZZ")):
            options.click(field)
            xdotool(env, "type", "--delay", "40", text)
        options.click(JOIN_BUTTON)
        # The game's own window bears the same name: the options window is told by its id.
        wait_until("the options window to close",
                   lambda: window_geometry(env, options.window) is None, timeout=30)
        log("join with an address and a code: the window ended")
    finally:
        stop(game_run)


def test():
    game = sys.argv[1]
    keep_screenshot = sys.argv[2] if len(sys.argv) > 2 else None
    with scratch_folder("quindora-e2e-options-") as folder, private_display() as display:
        check_exit_button(game, display, folder)
        check_play_with_others(game, display, folder)
        cache = os.path.join(folder, "cache")
        os.makedirs(cache)
        env = game_env(display, cache)
        game_run = start([game, "--windowed", "--seed", SEED], env)
        try:
            choose_in_options_window(env, folder, keep_screenshot)
            window = check_game(env, folder)
            check(not os.path.exists(unpack_folder(cache)), "the unpacked pictures stay while the game runs")
            press_key(env, window, "Escape")
            status, err = wait_for_end(game_run, "Escape")
        finally:
            stop(game_run)
        check(status == 0, f"exit status {status} after Escape: {err.strip()}")
        check(not os.path.exists(unpack_folder(cache)), f"{unpack_folder(cache)} is left behind")


if __name__ == "__main__":
    main(test)
