#!/usr/bin/env python3
# Makes the README's pictures from the real game: the options window (Deck tab, and the "Play with others"
# tab), the table in play, the score page and the table with the hint and the guides, as PNG files in the
# given folder (docs/ of the repository). Not a test; run it by hand:
#   python3 tests/e2e/readme_screenshots.py build/quindora docs
import os
import subprocess
import sys

import demo_screenshots
import options_window
from e2e_lib import check, game_env, log, main, private_display, scratch_folder, start, stop

TABLE_FRAMES = 1300  # the first hand of the demonstration's seed, in full swing


def options_picture(game, folder, out, tab=None):
    with private_display() as display:
        env = game_env(display, os.path.join(folder, "options-cache"))
        game_run = start([game], env)
        try:
            options = options_window.open_options_window(env, folder)
            if tab:
                options.click(tab)
            image = options.screenshot()
            image.save_png(out)
            options.click(options_window.EXIT_BUTTON)
            game_run.wait(timeout=60)
        finally:
            stop(game_run)


def score_picture(game, folder, out):
    frames = 2950
    for _ in range(6):
        image = demo_screenshots.screenshot(game, frames, folder)
        where, _ = demo_screenshots.classify_score_page(image)
        if where == "score":
            image.save_png(out)
            return
        frames += 150 if where == "before" else -150
    check(False, "no screenshot showed the score page")


def make():
    game, docs = sys.argv[1], sys.argv[2]
    os.makedirs(docs, exist_ok=True)
    with scratch_folder("quindora-readme-") as folder:
        options_picture(game, folder, os.path.join(docs, "options-window.png"))
        options_picture(game, folder, os.path.join(docs, "options-play-with-others.png"), options_window.OTHERS_TAB)
        demo_screenshots.screenshot(game, TABLE_FRAMES, folder).save_png(os.path.join(docs, "table.png"))
        score_picture(game, folder, os.path.join(docs, "score-page.png"))
    # The keyboard test plays a turn by keys and keeps the table with the hint and the guides on.
    keyboard_test = os.path.join(os.path.dirname(os.path.abspath(__file__)), "keyboard_play.py")
    subprocess.run([sys.executable, keyboard_test, game, os.path.join(docs, "hint-and-guides.png")], check=True)
    for name in ("options-window.png", "options-play-with-others.png", "table.png", "score-page.png", "hint-and-guides.png"):
        log(f"{os.path.join(docs, name)}: {os.path.getsize(os.path.join(docs, name)) // 1024} KB")


if __name__ == "__main__":
    main(make)
