#!/usr/bin/env python3
# The game in the player's own language: under LANG=el_GR.UTF-8 and LANG=it_IT.UTF-8 (locales compiled by
# this test into a private folder, found through LOCPATH) --help is translated, numbers printed for
# programs stay as in the C locale, the game starts and ends cleanly, and the options window speaks the
# language. The pack carries the wider font sheets, so the table speaks the language too: its credit line
# is not the C locale's. (Without those sheets the window would speak English; the asset tests cover that.)
# A message box in Greek is drawn by GTK (the system's box has no Greek letters on many desktops); in the C
# locale it stays the system's own.
# Usage: languages.py GAME [FOLDER]  (the optional FOLDER keeps the screenshots, for a look at them)
import os
import shutil
import subprocess
import sys
import time

import demo_screenshots
import options_window
from e2e_lib import (check, game_env, grab_screen, load_image, log, main, private_display, run, scratch_folder,
                     start, stop, wait_for_end, wait_until, windows, xdotool)

# Each language with the first line its --help prints.
LANGUAGES = {
    "el_GR": "Χρήση: quindora [επιλογές]",
    "it_IT": "Uso: quindora [opzioni]",
}
FRAMES = 400  # the first deal and a few plays of the demonstration
CREDIT_LINE = (0, 570, 440, 600)  # the credit line, bottom left, below every card


def credit_line(image):
    return list(image.pixels(CREDIT_LINE))


def compile_locales(folder):
    """Compiles each language's locale into folder with localedef; returns the folder for LOCPATH."""
    if shutil.which("localedef") is None or not os.path.isdir("/usr/share/i18n/locales"):
        log("skipped: localedef or the locale sources are missing (scripts/ensure-deps.sh --test installs them)")
        sys.exit(77)
    os.makedirs(folder, exist_ok=True)
    for name in LANGUAGES:
        done = subprocess.run(["localedef", "-i", name, "-f", "UTF-8", os.path.join(folder, name + ".UTF-8")],
                              capture_output=True, text=True)
        # localedef warns (status 1) about details of some locale sources and writes the locale all the same.
        check(os.path.isdir(os.path.join(folder, name + ".UTF-8")), f"localedef made no {name}: {done.stderr}")
    return folder


def language_env(env, locales, name):
    env = dict(env)
    for variable in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LC_NUMERIC"):
        env.pop(variable, None)
    env.update(LANG=f"{name}.UTF-8", LOCPATH=locales)
    return env


def c_env(env):
    env = dict(env)
    for variable in ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LC_NUMERIC", "LOCPATH"):
        env.pop(variable, None)
    env["LANG"] = "C"
    return env


def check_command_line(game, env, name, first_line, english_hand):
    status, out, err = run([game, "--help"], env, timeout=30)
    check(status == 0 and out.splitlines()[0] == first_line,
          f"{name}: --help begins {out.splitlines()[:1]} (status {status}, {err.strip()})")
    # Options are named as they are typed, in every language.
    check("  --no-options " in out and "  --simulate N " in out, f"{name}: --help lost an option's name")
    status, out, err = run([game, "--simulate", "1", "--seed", "7"], env, timeout=120)
    check(status == 0, f"{name}: --simulate failed: {err.strip()}")
    check(out.splitlines()[0] == english_hand, f"{name}: a hand's JSON line differs from the C locale's:\n"
                                               f"{out.splitlines()[0]}\n{english_hand}")
    status, _, err = run([game, "--bogus"], env, timeout=30)
    check(status == 2 and "--help" in err and "Try 'quindora" not in err, f"{name}: the error is not translated: {err}")


def on_display(env, display, cache):
    """The language's environment with the private display and cache of a game run."""
    return {**env, **{k: v for k, v in game_env(display, cache).items() if k in ("DISPLAY", "XDG_CACHE_HOME",
                                                                                "SDL_AUDIODRIVER")}}


def table_frame(game, env, folder, tag):
    shot = os.path.join(folder, f"table-{tag}.bmp")
    cache = os.path.join(folder, f"cache-{tag}")
    os.makedirs(cache)
    with private_display() as display:
        status, _, err = run([game, "--no-options", "--windowed", "--demo", "--seed", demo_screenshots.SEED,
                              "--frames", str(FRAMES), "--screenshot", shot], on_display(env, display, cache),
                             timeout=300)
    check(status == 0, f"{tag}: the game ended with status {status}: {err.strip()}")
    return load_image(shot)


def options_picture(game, env, folder, tag):
    with private_display() as display:
        run_env = on_display(env, display, os.path.join(folder, f"options-cache-{tag}"))
        game_run = start([game], run_env)
        try:
            # Longer words make the window larger than the English one: no size is expected here.
            found = wait_until("the options window", lambda: options_window.options_window(run_env), timeout=60)
            time.sleep(1)  # let GTK place and draw it
            window = options_window.OptionsWindow(run_env, found, folder)
            log(f"{tag}: options window {window.width}x{window.height}")
            image = window.screenshot()
            window.click(options_window.EXIT_BUTTON)
            game_run.wait(timeout=60)
        finally:
            stop(game_run)
    return image


def message_box(game, env, folder, tag):
    """A damaged pack's box: whether GTK drew it (the options window's module is loaded while it shows, which
    a start with --no-options never loads otherwise), its picture, and what the game said."""
    pack = os.path.join(folder, "damaged.pak")
    with open(pack, "wb") as f:
        f.write(b"PACK\x0c\x00\x00\x00\x3f\x00\x00\x00" + b"x" * 20)
    with private_display() as display:
        run_env = on_display(env, display, os.path.join(folder, f"box-cache-{tag}"))
        game_run = start([game, "--no-options", "--windowed", "--pack", pack], run_env)
        try:
            def shown():
                check(game_run.poll() is None, f"{tag}: the game ended without a message box")
                return next(iter(windows(run_env, "--onlyvisible", "--name", "^Quindora$")), None)
            window, _ = wait_until(f"{tag}: the message box", shown, timeout=60)
            time.sleep(1)  # drawn
            with open(f"/proc/{game_run.pid}/maps") as maps:
                gtk = "libquindora-options.so" in maps.read()
            shot = os.path.join(folder, f"box-{tag}.bmp")
            grab_screen(run_env, shot)
            xdotool(run_env, "windowfocus", "--sync", window)
            xdotool(run_env, "key", "Return")
            status, err = wait_for_end(game_run, f"{tag}: the message box was dismissed", timeout=30)
        finally:
            stop(game_run)
    check(status == 1, f"{tag}: exit status {status} after the message box")
    return gtk, shot, err


def test():
    game = sys.argv[1]
    keep = sys.argv[2] if len(sys.argv) > 2 else None
    with scratch_folder("quindora-languages-") as folder:
        locales = compile_locales(os.path.join(folder, "locales"))
        base = c_env(os.environ)
        status, out, err = run([game, "--simulate", "1", "--seed", "7"], base, timeout=120)
        check(status == 0, f"--simulate failed in the C locale: {err.strip()}")
        english_hand = out.splitlines()[0]
        english_table = credit_line(table_frame(game, base, folder, "C"))
        for name, first_line in LANGUAGES.items():
            env = language_env(base, locales, name)
            check_command_line(game, env, name, first_line, english_hand)
            table = table_frame(game, env, folder, name)
            check(credit_line(table) != english_table, f"{name}: the table should speak the language")
        gtk, _, _ = message_box(game, base, folder, "C")
        check(not gtk, "the C locale's message box should be the system's own")
        gtk, greek_box, err = message_box(game, language_env(base, locales, "el_GR"), folder, "el_GR")
        check(gtk, "the Greek message box should be drawn by GTK")
        check("πακέτο" in err, f"the damaged pack is not told in Greek: {err!r}")
        english_options = options_picture(game, base, folder, "C")
        italian = options_picture(game, language_env(base, locales, "it_IT"), folder, "it_IT")
        check(italian.rgb != english_options.rgb, "the options window is the same in Italian as in English")
        if keep:
            os.makedirs(keep, exist_ok=True)
            italian.save_png(os.path.join(keep, "options-it_IT.png"))
            shutil.copy(greek_box, keep)
            english_options.save_png(os.path.join(keep, "options-C.png"))
            for tag in ["C", *LANGUAGES]:
                shutil.copy(os.path.join(folder, f"table-{tag}.bmp"), keep)


if __name__ == "__main__":
    main(test)
