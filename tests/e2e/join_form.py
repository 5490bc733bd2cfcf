#!/usr/bin/env python3
# A join from the options window that fails keeps what was typed. Driven with real clicks and keys:
#   - a port nobody answers: the game's window says "Connecting to 127.0.0.1:PORT...", Escape brings the
#     options window back on its "Play with others" tab;
#   - joining again from there (nothing retyped) gives up after 5 s and brings the window back with the
#     reason beside the fields;
#   - the address fixed to a served table, the code still wrong: the table refuses, the window comes back;
#   - the code fixed too: the game sits at the table and stays, and Escape ends the program (status 0).
# Each try that reaches the same table with nothing retyped shows the fields were kept as typed.
# Usage: join_form.py GAME [SCREENSHOT-PREFIX]  (keeps the connecting line and the window shown again)
import os
import socket
import sys
import time

from e2e_lib import (check, error_output, felt_range, game_env, game_window, grab_screen, log, main, press_key,
                     private_display, scratch_folder, start, stop, wait_for_end, wait_until, window_geometry,
                     windows, xdotool)
from network_table import start_with_output, table_address
from options_window import (DECK_TAB, JOIN_ADDRESS, JOIN_BUTTON, JOIN_CODE, NAME_FIELD, NET_MESSAGE_AREA,
                            OPTIONS_TAB, OTHERS_TAB, TAB_UNDERLINE_Y, OptionsWindow, distance, ink_in, tab_accent)

CODE = "RIGHT1"
# The connecting rows, centred on the empty felt: "Connecting to 127.0.0.1:NNNNN..." and how to give up.
CONNECTING_ROWS = (128, 205, 672, 262)
# The lobby's seat rows of a joined table, below its "Table CODE" row.
LOBBY_ROWS = (220, 235, 580, 382)


def silent_port():
    """A loopback UDP port where nothing listens (taken from the system, then given back)."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def the_options_window(env):
    """The options window (640 wide; the game's window bears the same name), or None while there is none."""
    for window, geometry in windows(env, "--onlyvisible", "--name", "^Quindora$"):
        if geometry[2] == 640:
            return window
    return None


def options_window_back(env, folder, what, timeout=30):
    window = wait_until(what, lambda: the_options_window(env), timeout=timeout)
    time.sleep(1)  # let GTK place and draw it
    return OptionsWindow(env, window, folder)


def written(image, rect):
    return 1 - felt_range(image).share(image, rect)


def game_shot(env, folder, name):
    found = game_window(env)
    if not found:
        return None
    _, (x, y, w, h) = found
    return grab_screen(env, os.path.join(folder, name + ".bmp"), (x, y, w, h))


def replace_text(options, field, text):
    # Without a window manager nobody gives the window shown again the keyboard: the test does.
    xdotool(options.env, "windowfocus", "--sync", options.window)
    options.click(field)
    xdotool(options.env, "key", "ctrl+a")
    xdotool(options.env, "type", "--delay", "40", text)


def check_on_others_tab(options, accent, with_message):
    image = options.screenshot()
    check(distance(image.pixel(OTHERS_TAB[0], TAB_UNDERLINE_Y), accent) < 60,
          "the options window did not come back on its Play with others tab")
    ink = ink_in(image, NET_MESSAGE_AREA)
    if with_message:
        check(ink > 50, "no reason beside the fields")
    else:
        check(ink == 0, f"a message shows after Escape ({ink} dark pixels)")
    return image


def join_and_wait_back(game_run, env, folder, options, what):
    """Presses Join; the options window goes, and comes back (a new window) when the join fails."""
    old = options.window
    # The pointer still stands where Join was clicked last: a move onto the same spot waits for a motion
    # that never comes.
    xdotool(env, "mousemove", options.x + 5, options.y + 5)
    options.click(JOIN_BUTTON)
    wait_until("the options window to close", lambda: window_geometry(env, old) is None, timeout=30)
    back = options_window_back(env, folder, what, timeout=60)
    check(game_run.poll() is None, f"the game ended: {error_output(game_run).strip()}")
    check(game_window(env) is None, "the game's window stays beside the options window")
    return back


def test():
    game = sys.argv[1]
    keep = sys.argv[2] if len(sys.argv) > 2 else None
    nobody = silent_port()
    with scratch_folder("quindora-e2e-join-form-") as folder, private_display() as display:
        env = game_env(display, folder)
        processes = []
        try:
            server = start_with_output([game, "--serve", "--port", "0", "--code", CODE], env)
            processes.append(server)
            served, _ = table_address(server, "the server")
            game_run = start([game, "--windowed"], env)
            processes.append(game_run)

            options = options_window_back(env, folder, "the options window", timeout=60)
            accent = tab_accent(options.screenshot(), DECK_TAB, OPTIONS_TAB)
            options.click(OTHERS_TAB)
            for field, text in ((NAME_FIELD, "Ada"), (JOIN_ADDRESS, f"127.0.0.1:{nobody}"), (JOIN_CODE, "WRONG9")):
                options.click(field)
                xdotool(env, "type", "--delay", "40", text)

            # Connecting to a port nobody answers: the game's window says where, and Escape goes back.
            old = options.window
            options.click(JOIN_BUTTON)
            wait_until("the options window to close", lambda: window_geometry(env, old) is None, timeout=30)
            window = wait_until("the game's window", lambda: game_window(env), timeout=60)[0]
            shot = wait_until("the connecting line",
                              lambda: (lambda i: i if i and written(i, CONNECTING_ROWS) > 0.04 else None)(
                                  game_shot(env, folder, "connecting")), timeout=30)
            if keep:
                shot.save_png(keep + "-connecting.png")
            press_key(env, window, "Escape")
            options = options_window_back(env, folder, "the options window after Escape")
            check_on_others_tab(options, accent, with_message=False)
            log("connecting said where; Escape brought the options window back")

            # Join again with nothing retyped: no answer within 5 s, and back with the reason.
            began = time.monotonic()
            options = join_and_wait_back(game_run, env, folder, options, "the options window after no answer")
            waited = time.monotonic() - began
            image = check_on_others_tab(options, accent, with_message=True)
            if keep:
                image.save_png(keep + "-again.png")
            check(f"quindora: no answer from 127.0.0.1:{nobody}" in error_output(game_run),
                  f"the second try did not ask 127.0.0.1:{nobody}: {error_output(game_run)!r}")
            log(f"no answer: back after {waited:.1f} s with the reason, the address and port as typed")

            # The address of the served table, the code still the wrong one that was typed.
            replace_text(options, JOIN_ADDRESS, f"127.0.0.1:{served}")
            options = join_and_wait_back(game_run, env, folder, options, "the options window after the refusal")
            check_on_others_tab(options, accent, with_message=True)
            check("quindora: the table refused this player: wrong table code" in error_output(game_run),
                  f"the table did not refuse the code kept: {error_output(game_run)!r}")
            log("a wrong code kept as typed: refused, back with the reason")

            # The right code: the game sits at the table and stays there.
            replace_text(options, JOIN_CODE, CODE)
            old = options.window
            options.click(JOIN_BUTTON)
            wait_until("the options window to close", lambda: window_geometry(env, old) is None, timeout=30)
            window = wait_until("the game's window", lambda: game_window(env), timeout=60)[0]
            wait_until("the lobby",
                       lambda: (lambda i: i is not None and written(i, LOBBY_ROWS) > 0.03)(
                           game_shot(env, folder, "lobby")), timeout=30)
            time.sleep(6)  # longer than a join may take: it stands
            check(the_options_window(env) is None, "the options window came back from a table that seated")
            press_key(env, window, "Escape")
            status, errors = wait_for_end(game_run, "Escape at the table")
            check(status == 0, f"exit status {status}: {errors.strip()}")
            log("the right code: seated, and Escape ended the game with status 0")
        finally:
            for p in processes:
                stop(p)


if __name__ == "__main__":
    main(test)
