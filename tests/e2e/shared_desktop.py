#!/usr/bin/env python3
# Two people at one served table, in two game windows on one desktop (openbox), with two bots, driven by
# real X events, as players meet it:
#   - with the partner's window active, one click on a card of Ann's hand both makes her window active and
#     plays the card;
#   - while Ann's game stands still on her turn, the partner's window says whom the table waits for, after
#     about five seconds, and the line goes once she plays;
#   - Ann's game killed and started again takes her seat back at once at the current position: her hand
#     shows the cards she still holds, not the hand dealt again from its first card.
# Usage: shared_desktop.py GAME
import json
import os
import signal
import sys
import time

from e2e_lib import (check, click, game_env, grab_screen, felt_range, log, main, private_display, scratch_folder,
                     skip_for_missing, stop, wait_until, window_geometry, window_manager, xdotool)
from network_table import MANY_FRAMES, start_with_output, table_address_from_errors, output
import user_turn

SCREEN = "1920x1080x24"
SEED = "11"
ANN, CY, BOB, DI = range(4)  # the seats
PLAYS_PER_ROUND = 12         # three cards to each of four seats
MESSAGE_LINE = (214, 518, 610, 582)  # the strip between the lower hands, where the table's one message stands
ANN_PLACE, BOB_PLACE = (40, 200), (1000, 200)
NOTICE_AFTER_S = 5           # the server's word on a silent turn


def plays(server):
    """The plays of the first hand the table has logged, in order."""
    found = []
    for line in output(server).splitlines():
        if line.startswith("{"):
            record = json.loads(line)
            if record.get("type") == "hand":
                break
            if record.get("type") == "play":
                found.append(record)
    return found


def place(env, process, what, at):
    """Moves a game's window to a place on the screen; returns the window and its geometry there (the
    window manager's frame puts the window itself a few pixels further right and down)."""
    window, _ = wait_until(what, lambda: window_of(env, process), timeout=120)
    xdotool(env, "windowmove", "--sync", window, *at)

    def moved():
        found = window_of(env, process)
        near = found and all(0 <= found[1][i] - at[i] <= 40 for i in (0, 1))
        return found if near else None
    return wait_until(f"{what} in place", moved, timeout=30)


def window_of(env, process):
    """The shown 800 x 600 window of one game process, and its geometry, or None."""
    for window in (xdotool(env, "search", "--onlyvisible", "--pid", process.pid) or "").split():
        geometry = window_geometry(env, window)
        if geometry and geometry[2:] == (800, 600):
            return window, geometry
    return None


def hand_shown(env, folder, geometry):
    """The hand places of a window that show a card."""
    x, y, w, h = geometry
    image = wait_until("a screenshot", lambda: grab_screen(env, os.path.join(folder, "hand.bmp"), (x, y, w, h)),
                       timeout=30)
    felt = felt_range(image)
    return {p for p in range(3) if felt.share(image, user_turn.hand_region(p)) < 0.3}


def message_line(env, folder, geometry):
    """The pixels of a window's message line (the clock beside it left out)."""
    x, y, w, h = geometry
    image = wait_until("a screenshot", lambda: grab_screen(env, os.path.join(folder, "line.bmp"), (x, y, w, h)),
                       timeout=30)
    return list(image.pixels(MESSAGE_LINE))


def differs(a, b):
    return sum(1 for p, q in zip(a, b) if p != q) > 50


def wait_for_anns_turn(server, after, timeout=120):
    """Waits for a play of Di's after the first `after` plays, within a round (Ann plays next), and for its
    card to land; returns the number of plays made."""
    def turn():
        made = plays(server)
        return len(made) > after and made[-1]["seat"] == DI and len(made) % PLAYS_PER_ROUND != 0 and made
    made = wait_until("Ann's turn", turn, timeout=timeout, interval=0.3)
    time.sleep(2)  # the card lands in every window
    return len(made)


def play_anns_card(env, folder, server, ann_at, made):
    """Clicks the first card of Ann's hand and waits for the table to take it as the next play."""
    held = sorted(hand_shown(env, folder, ann_at))
    check(held, "Ann's hand shows no card on her turn")
    x, y = user_turn.centre(user_turn.hand_region(held[0]))
    click(env, ann_at[0] + x, ann_at[1] + y)
    wait_until("Ann's card played", lambda: len(plays(server)) > made and plays(server)[made]["seat"] == ANN,
               timeout=15)


def join(game, port, code, name, seat, env, *extra):
    return start_with_output([game, "--join", f"127.0.0.1:{port}", "--code", code, "--name", name,
                              "--seat", str(seat), *extra], env)


def test():
    game = sys.argv[1]
    skip_for_missing(["openbox", "xprop"], "scripts/ensure-deps.sh --test installs openbox and x11-utils")
    with scratch_folder("quindora-e2e-shared-") as folder, private_display(SCREEN) as display:
        cache, runtime = os.path.join(folder, "cache"), os.path.join(folder, "runtime")
        os.makedirs(cache)
        os.makedirs(runtime, mode=0o700)
        env = dict(game_env(display, cache), XDG_RUNTIME_DIR=runtime)
        processes = []
        with window_manager(env, folder):
            try:
                server = start_with_output([game, "--serve", "--port", "0", "--seed", SEED, "--log-plays"], env)
                processes.append(server)
                port, code = table_address_from_errors(server)
                ann_args = ["--windowed", "--frames", MANY_FRAMES]
                ann = join(game, port, code, "Ann", ANN, env, *ann_args)
                bob = join(game, port, code, "Bob", BOB, env, "--windowed", "--demo", "--frames", MANY_FRAMES)
                processes += [ann, bob, join(game, port, code, "Cy", CY, env, "--bot"),
                              join(game, port, code, "Di", DI, env, "--bot")]
                # Each game centres its window: the players put them side by side.
                ann_window, ann_at = place(env, ann, "Ann's window", ANN_PLACE)
                bob_window, bob_at = place(env, bob, "Bob's window", BOB_PLACE)

                # One click on the inactive window's hand card plays it.
                made = wait_for_anns_turn(server, 0)
                xdotool(env, "windowactivate", "--sync", bob_window)
                wait_until("Bob's window active", lambda: xdotool(env, "getactivewindow") == bob_window, timeout=10)
                held = sorted(hand_shown(env, folder, ann_at))
                check(held, "Ann's hand shows no card on her turn")
                x, y = user_turn.centre(user_turn.hand_region(held[0]))
                click(env, ann_at[0] + x, ann_at[1] + y)
                check(xdotool(env, "getactivewindow") == ann_window, "the click did not make Ann's window active")
                wait_until("Ann's card played by the one click",
                           lambda: len(plays(server)) > made and plays(server)[made]["seat"] == ANN, timeout=15)
                log("one click on the inactive window played Ann's card")

                # Ann's game stands still on her turn: Bob's window is told whom the table waits for.
                made = wait_for_anns_turn(server, made + 1)
                before = message_line(env, folder, bob_at)
                os.kill(ann.pid, signal.SIGSTOP)
                stopped = time.monotonic()
                try:
                    seen = []

                    def line_shown():
                        # Twice alike: a look that catches a frame in the making is not the line.
                        seen.append(message_line(env, folder, bob_at))
                        return len(seen) > 1 and differs(seen[-1], before) and not differs(seen[-1], seen[-2])
                    wait_until("the line naming whom the table waits for", line_shown, timeout=20, interval=0.2)
                    told = time.monotonic() - stopped
                finally:
                    os.kill(ann.pid, signal.SIGCONT)
                # From the fifth second; a look at the screen takes a while on a busy machine.
                check(NOTICE_AFTER_S - 1 <= told <= NOTICE_AFTER_S + 6, f"Bob's window told after {told:.1f} s")
                waiting = seen[-1]
                time.sleep(1)
                play_anns_card(env, folder, server, ann_at, made)
                wait_until("the line gone from Bob's window",
                           lambda: differs(message_line(env, folder, bob_at), waiting), timeout=15, interval=0.5)
                log(f"Bob's window named whom the table waited for {told:.1f} s after Ann's game stood still")

                # Ann's game killed and started again: her hand is laid as it stands, not dealt again. It is
                # her turn again by then (the table waits for her: the old connection has not yet gone silent
                # for long), so her hand holds what it held.
                for _ in range(3):
                    made = wait_for_anns_turn(server, made + 1)
                    held = 3 - sum(1 for p in plays(server)[made - made % PLAYS_PER_ROUND:] if p["seat"] == ANN)
                    if held < 3:
                        break
                    # A round's first turn: a hand dealt afresh would look the same; Ann plays on.
                    play_anns_card(env, folder, server, ann_at, made)
                check(held < 3, "Ann never held fewer than three cards on her turn")
                os.killpg(ann.pid, signal.SIGKILL)
                ann.wait(30)
                ann = join(game, port, code, "Ann", ANN, env, *ann_args)
                processes.append(ann)
                _, ann_at = wait_until("Ann's window again", lambda: window_of(env, ann), timeout=120)
                time.sleep(1.5)  # the window has what the table tells it on return
                shown = hand_shown(env, folder, ann_at)
                check(len(plays(server)) == made, "the table went on without Ann")
                check(len(shown) == held, f"Ann's hand shows {len(shown)} cards at her return, where she holds {held}")
                log(f"Ann's game started again showed at once the {held} card(s) she holds")
            finally:
                for p in processes:
                    stop(p)


if __name__ == "__main__":
    main(test)
