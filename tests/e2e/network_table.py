#!/usr/bin/env python3
# Tables played over loopback with real windows.
#   join: a served table, two windowed players (each in an X server of its own, the computer playing their
#         seats through the window's input, as --demo does) and two bots: the windows show the names at the
#         seats, a hand is played to its end, and the windows end with the table.
#   rejoin: the server stands still (SIGSTOP) until the window says the connection is lost; once it goes on,
#         the window gets back to its seat by itself and plays on.
#   host: a window hosts a table and three bots join; the lobby shows, Enter starts the table, the hand is
#         dealt; Escape closes the host's window and every bot is told the table has ended (status 0).
# Usage: network_table.py GAME join|rejoin|host [SCREENSHOT.png]
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

from e2e_lib import (check, error_output, felt_range, game_env, game_window, grab_screen, log, main, press_key,
                     private_display, scratch_folder, start, stop, wait_for_end, wait_until)

TABLE_LINE = re.compile(r"table (?:1 )?at [^:\s]+:(\d+), code (\w+)")
# Where the names stand, in window coordinates: this player's above the own hand, the partner's below
# the hand at the upper right.
OWN_NAME = (5, 399, 60, 419)
PARTNER_NAME = (613, 165, 700, 185)
# The own hand, empty before the deal.
OWN_HAND = (10, 430, 200, 560)
# The strip between the lower hands, where the table's one message stands.
STRIP = (262, 520, 562, 570)
# Unattended windows: messages go to standard error, never into a box that waits for a click.
MANY_FRAMES = "10000000"


def start_with_output(args, env):
    """start(), with standard output in a file the test reads as the program writes it."""
    out = tempfile.TemporaryFile(mode="w+")
    errors = tempfile.TemporaryFile(mode="w+")
    process = subprocess.Popen(args, env=env, stdout=out, stderr=errors, text=True, start_new_session=True)
    process.out, process.errors = out, errors
    return process


def output(process):
    process.out.seek(0)
    return process.out.read()


def table_address(process, what):
    """(port, code) from the first line a serving or hosting process prints."""
    def found():
        match = TABLE_LINE.search(output(process))
        if process.poll() is not None and not match:
            process.errors.seek(0)
            check(False, f"{what} ended with status {process.returncode}: {process.errors.read().strip()}")
        return match
    match = wait_until(f"{what} to print its address", found, timeout=60)
    return int(match.group(1)), match.group(2)


def window_shot(env, folder, name):
    """The game's window as an Image (window coordinates), or None while there is none."""
    found = game_window(env)
    if not found:
        return None
    _, (x, y, w, h) = found
    return grab_screen(env, os.path.join(folder, name + ".bmp"), (x, y, w, h))


def written_share(image, rect):
    """The share of rect's pixels that are not felt: a name written there has its glyphs' pixels."""
    return 1 - felt_range(image).share(image, rect)


def bot(game, port, code, name, env):
    return start([game, "--join", f"127.0.0.1:{port}", "--code", code, "--bot", "--name", name], env)


def join_test(game, shot_path):
    with scratch_folder("quindora-e2e-net-") as cache, private_display() as display_a, \
            private_display() as display_b:
        env_a, env_b = game_env(display_a, cache), game_env(display_b, cache)
        processes = []
        try:
            server = start_with_output([game, "--serve", "--fast", "--port", "0", "--log-plays"], env_a)
            processes.append(server)
            port, code = table_address_from_errors(server)
            players = []
            for env, name in ((env_a, "Ann"), (env_b, "Bob")):
                players.append(start([game, "--join", f"127.0.0.1:{port}", "--code", code, "--name", name,
                                      "--windowed", "--demo", "--frames", MANY_FRAMES], env))
            processes += players
            processes += [bot(game, port, code, "Cy", env_a), bot(game, port, code, "Di", env_a)]

            # The table starts when four sit; then each window shows the names at the seats.
            def named(env, tag):
                def probe():
                    image = window_shot(env, cache, tag)
                    if image and written_share(image, OWN_NAME) > 0.04 and written_share(image, PARTNER_NAME) > 0.04:
                        return image
                    for p in players:
                        if p.poll() is not None:
                            p.errors.seek(0)
                            check(False, f"a windowed player ended: {p.errors.read().strip()}")
                    return None
                return probe
            first = [wait_until("the names at the seats", named(env, tag), timeout=120)
                     for env, tag in ((env_a, "a"), (env_b, "b"))]

            # One whole hand, told by the table's own record of it.
            def hand_over():
                return any(json.loads(line).get("type") == "hand"
                           for line in output(server).splitlines() if line.startswith("{"))
            wait_until("the first hand to end", hand_over, timeout=300, interval=0.5)
            later = window_shot(env_a, cache, "a-later")
            check(later is not None, "the first window went away")
            changed = sum(1 for p, q in zip(first[0].pixels((0, 0, 800, 600)), later.pixels((0, 0, 800, 600)))
                          if p != q)
            check(changed > 10000, f"the table did not change over a hand ({changed} pixels)")
            if shot_path:
                first[0].save_png(shot_path)

            # The server stops: the table ends for everyone, and the windows end in order.
            server.send_signal(signal.SIGTERM)
            for p, who in zip(players, ("Ann", "Bob")):
                status, errors = wait_for_end(p, "the table ended", timeout=60)
                check(status == 0, f"{who}'s window: exit status {status}: {errors.strip()}")
                check("ended" in errors or "stopped" in errors, f"{who}'s window did not say why: {errors!r}")
            log(f"two windows and two bots played a hand at {code} on 127.0.0.1:{port}; names showed")
        finally:
            for p in processes:
                stop(p)


def table_address_from_errors(server):
    """--serve with --log-plays prints its table's line on standard error (its output holds the plays)."""
    def found():
        server.errors.seek(0)
        match = TABLE_LINE.search(server.errors.read())
        check(server.poll() is None or match, f"the server ended with status {server.returncode}")
        return match
    match = wait_until("the server's address", found, timeout=60)
    return int(match.group(1)), match.group(2)


def host_test(game):
    with scratch_folder("quindora-e2e-host-") as cache, private_display() as display:
        env = game_env(display, cache)
        processes = []
        try:
            host = start_with_output([game, "--host", "--port", "0", "--name", "Hosty", "--windowed",
                                      "--frames", MANY_FRAMES], env)
            processes.append(host)
            port, code = table_address(host, "the host's window")
            bots = [bot(game, port, code, name, env) for name in ("Ann", "Cy", "Di")]
            processes += bots
            window = wait_until("the host's window", lambda: game_window(env), timeout=60)[0]

            # The lobby: the rows in the middle of the empty felt, the hand not dealt.
            def lobby():
                image = window_shot(env, cache, "lobby")
                return image if image and written_share(image, (250, 205, 550, 385)) > 0.03 else None
            image = wait_until("the lobby", lobby, timeout=60)
            check(written_share(image, OWN_HAND) < 0.02, "cards lie in the own hand before the start")
            time.sleep(1.5)  # the three bots sit down meanwhile
            press_key(env, window, "Return")

            def dealt():
                image = window_shot(env, cache, "dealt")
                return image if image and written_share(image, OWN_HAND) > 0.3 else None
            wait_until("the hand to be dealt", dealt, timeout=60)

            press_key(env, window, "Escape")
            status, errors = wait_for_end(host, "Escape", timeout=60)
            check(status == 0, f"the host's window: exit status {status}: {errors.strip()}")
            for b, name in zip(bots, ("Ann", "Cy", "Di")):
                status, errors = wait_for_end(b, "the host left", timeout=60)
                check(status == 0, f"bot {name}: exit status {status}: {errors.strip()}")
                check("the table has ended" in errors, f"bot {name} was not told the table ended: {errors!r}")
            log(f"a hosted table at {code}: lobby, start with Enter, the deal, and its end for three bots")
        finally:
            for p in processes:
                stop(p)


# The server's silence time (its default), which its WELCOME gives the window too.
SILENCE_S = 15


def rejoin_test(game):
    with scratch_folder("quindora-e2e-rejoin-") as cache, private_display() as display:
        env = game_env(display, cache)
        processes = []
        try:
            server = start_with_output([game, "--serve", "--fast", "--port", "0"], env)
            processes.append(server)
            port, code = table_address(server, "the server")
            player = start([game, "--join", f"127.0.0.1:{port}", "--code", code, "--name", "Ann", "--windowed",
                            "--demo", "--frames", MANY_FRAMES], env)
            processes.append(player)
            processes += [bot(game, port, code, name, env) for name in ("Cy", "Di", "Ed")]
            wait_until("the names at the seats", lambda: (lambda i: i and written_share(i, OWN_NAME) > 0.04)(
                window_shot(env, cache, "start")), timeout=120)

            def strip_written():
                image = window_shot(env, cache, "strip")
                return image is not None and written_share(image, STRIP) > 0.03
            seen = []

            def line_stands():
                # Twice in a row: a card flying over the strip is not a line.
                seen.append(strip_written())
                return seen[-2:] == [True, True]
            os.kill(server.pid, signal.SIGSTOP)
            stopped = time.monotonic()
            try:
                # The window says so after 5 s of silence, and gives the connection up at the silence time
                # (15 s): the server stays stopped past that, so that the window has to get back by itself.
                wait_until("the line of a lost connection", line_stands, timeout=45, interval=1)
                time.sleep(max(0.0, SILENCE_S + 2 - (time.monotonic() - stopped)))
            finally:
                os.kill(server.pid, signal.SIGCONT)
            # Back at the seat: the table tells the hand again, the line goes, the window plays on.
            wait_until("the window back at the table", lambda: not strip_written(), timeout=60, interval=1)
            check(player.poll() is None, f"the window ended: {error_output(player).strip()}")
            check("could not get back" not in error_output(player), "the window gave up")
            log(f"a window lost the table at 127.0.0.1:{port}, said so, and got back to its seat")
        finally:
            for p in processes:
                stop(p)


def test():
    game, which = sys.argv[1], sys.argv[2]
    shot = sys.argv[3] if len(sys.argv) > 3 else None
    if which == "join":
        join_test(game, shot)
    elif which == "rejoin":
        rejoin_test(game)
    else:
        host_test(game)


if __name__ == "__main__":
    main(test)
