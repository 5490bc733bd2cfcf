#!/usr/bin/env python3
# The real game given bad input: wrong arguments, a missing pack, damaged and hostile packs. Each must end
# with a clear message and a non-zero status, never a crash, and leave no unpacked files behind.
# Usage: bad_input.py GAME PACK
import os
import shutil
import struct
import sys
import tempfile
import time

from e2e_lib import (check, error_output, files_under, game_env, log, main, private_display, run, scratch_folder,
                     start, stop, unpack_folder, wait_for_end, wait_until, windows, xdotool, TestFailure)

HEADER = struct.Struct("<4sii")  # "PACK", directory offset, directory length
ENTRY = struct.Struct("<56sii")  # name, data offset, data length


def read_pack(path):
    with open(path, "rb") as f:
        data = f.read()
    ident, offset, length = HEADER.unpack_from(data)
    entries = [list(ENTRY.unpack_from(data, offset + i * ENTRY.size)) for i in range(length // ENTRY.size)]
    return data, entries


def write_pack(path, files, entries):
    """A pack of the given data, with a directory of (name, offset, length) right after it."""
    body = b"".join(files)
    directory = b"".join(ENTRY.pack(name, pos, length) for name, pos, length in entries)
    with open(path, "wb") as f:
        f.write(HEADER.pack(b"PACK", HEADER.size + len(body), len(directory)) + body + directory)


def damaged_entry(real_pack, name, out):
    """The real pack with the data of one entry overwritten by a byte pattern."""
    data, entries = read_pack(real_pack)
    data = bytearray(data)
    hits = [(pos, length) for raw, pos, length in entries if raw.rstrip(b"\0 ").decode() == name]
    check(hits, f"the pack has no entry {name}")
    for pos, length in hits:
        data[pos:pos + length] = bytes((i * 37 + 11) & 255 for i in range(length))
    with open(out, "wb") as f:
        f.write(data)


def with_hostile_entry(real_pack, out):
    """The real pack with one more entry whose name climbs out of the unpack folder."""
    data, entries = read_pack(real_pack)
    _, dir_offset, _ = HEADER.unpack_from(data)
    hostile = ["Bitmaps_../../../../escaped.bmp".encode().ljust(56, b"\0"), HEADER.size, 16]
    directory = b"".join(ENTRY.pack(*e) for e in entries + [hostile])
    with open(out, "wb") as f:
        f.write(HEADER.pack(b"PACK", dir_offset, len(directory)) + data[HEADER.size:dir_offset] + directory)


def make_packs(real_pack, folder):
    """Bad packs by case name: (path, text the message must hold, whether the message is one line).
    A pack that does not read is reported in one line; a picture or sound that does not load gets the
    platform's error message, which names the unpacked file."""
    packs = {}

    def path(name):
        return os.path.join(folder, name)

    with open(path("random.pak"), "wb") as f:
        f.write(bytes((i * 7919 + 13) % 251 for i in range(6000)))
    packs["random bytes"] = (path("random.pak"), "random.pak", True)

    with open(path("beyond.pak"), "wb") as f:
        f.write(HEADER.pack(b"PACK", 100000, 64) + b"\0" * 100)
    packs["directory beyond the end"] = (path("beyond.pak"), "beyond.pak", True)

    write_pack(path("entry-beyond.pak"), [b"abcd"], [(b"Sounds_CARD_FLIP.WAV", 12, 1 << 20)])
    packs["entry data beyond the end"] = (path("entry-beyond.pak"), "entry-beyond.pak", True)

    with open(real_pack, "rb") as f:
        whole = f.read()
    with open(path("truncated.pak"), "wb") as f:
        f.write(whole[:len(whole) // 2])
    packs["truncated pack"] = (path("truncated.pak"), "truncated.pak", True)

    with_hostile_entry(real_pack, path("hostile.pak"))
    packs["entry name leaving its folder"] = (path("hostile.pak"), "hostile.pak", True)

    damaged_entry(real_pack, "Bitmaps_Back_800x600.jpg", path("bad-jpeg.pak"))
    packs["damaged table picture"] = (path("bad-jpeg.pak"), "bad-jpeg.pak", True)

    damaged_entry(real_pack, "fntFonts_fntDigit.bmp", path("bad-font.pak"))
    packs["damaged font sheet"] = (path("bad-font.pak"), "fntDigit.bmp", False)

    damaged_entry(real_pack, "Sounds_SIGN1.WAV", path("bad-sound.pak"))
    packs["damaged sound"] = (path("bad-sound.pak"), "SIGN1.WAV", False)
    return packs


def patched_entry(real_pack, name, out, patch):
    """The real pack with the data of one entry changed in place by patch(bytearray of the entry)."""
    data, entries = read_pack(real_pack)
    data = bytearray(data)
    hits = [(pos, length) for raw, pos, length in entries if raw.rstrip(b"\0 ").decode() == name]
    check(hits, f"the pack has no entry {name}")
    for pos, length in hits:
        entry = bytearray(data[pos:pos + length])
        patch(entry)
        data[pos:pos + length] = entry
    with open(out, "wb") as f:
        f.write(data)


def claim_jpeg_size(width, height):
    def patch(jpeg):
        frame = jpeg.find(b"\xff\xc0")
        check(frame > 0, "the background has no baseline frame header")
        jpeg[frame + 5:frame + 9] = struct.pack(">HH", height, width)
    return patch


def claim_bmp_size(width, height):
    def patch(bmp):
        bmp[18:26] = struct.pack("<ii", width, height)
    return patch


def claim_wave_data(length):
    def patch(wav):
        data = wav.find(b"data")
        check(data > 0, "the sound has no data chunk")
        wav[data + 4:data + 8] = struct.pack("<I", length)
    return patch


def peak_run(args, env, timeout=60):
    """Runs the game to its end under GNU time; returns (status, standard error, peak resident memory in
    MiB). Measured by time, a small process: a child forked straight from this test would report this
    test's own memory whenever that is larger (Linux carries the parent's peak into a forked child)."""
    with tempfile.NamedTemporaryFile(mode="r") as measure:
        status, _, err = run(["/usr/bin/time", "-q", "-f", "%M", "-o", measure.name, *args], env, timeout)
        kib = measure.read().strip().splitlines()
    check(kib and kib[-1].isdigit(), f"GNU time gave no peak memory: {kib}")
    return status, err, int(kib[-1]) / 1024


def check_picture_and_sound_bombs(game, real_pack, display, folder):
    """Headers claiming huge pictures or sound data are refused before the game spends memory on them:
    the refused start peaks near a normal start's memory, not at what the header claims."""
    root = os.path.join(folder, "bombs")
    os.makedirs(root)
    normal_cache = os.path.join(root, "normal-cache")
    os.makedirs(normal_cache)
    if not os.access("/usr/bin/time", os.X_OK):
        raise TestFailure("GNU time (/usr/bin/time) is missing: scripts/ensure-deps.sh --test installs it")
    status, err, normal = peak_run([game, "--no-options", "--windowed", "--frames", "1", "--pack", real_pack],
                                   game_env(display, normal_cache))
    check(status == 0, f"a normal start failed: {err}")
    bombs = {
        "table picture claiming 8192 x 8192": ("Bitmaps_Back_800x600.jpg", claim_jpeg_size(8192, 8192),
                                               "claims a picture of 8192 x 8192 pixels"),
        "pointer claiming 40000 x 13000": ("Bitmaps_mouse.bmp", claim_bmp_size(40000, 13000),
                                           "claims 40000 x 13000 pixels"),
        "sound claiming 2 GB of data": ("Sounds_INTRO.WAV", claim_wave_data(0x7F000000),
                                        "\"data\" chunk claims 2130706432 bytes"),
    }
    for case, (entry, patch, named) in bombs.items():
        pack = os.path.join(root, case.replace(" ", "-") + ".pak")
        patched_entry(real_pack, entry, pack, patch)
        cache = os.path.join(root, case.replace(" ", "-"))
        os.makedirs(cache)
        status, err, peak = peak_run([game, "--no-options", "--windowed", "--frames", "30", "--pack", pack],
                                     game_env(display, cache))
        log(f"{case}: exit {status}, peak {peak:.1f} MiB (a normal start: {normal:.1f} MiB): {err.strip()!r}")
        check(status == 1, f"{case}: exit status {status}")
        check(named in err, f"{case}: the message does not say {named!r}: {err!r}")
        # A little more than a normal start, whatever the build; the claims ask for 0.2 to 2 GB.
        check(peak < normal + 32, f"{case}: peak memory {peak:.1f} MiB, a normal start {normal:.1f} MiB")
        check_left_nothing(case, cache, root)


def check_left_nothing(case, cache, root):
    check(not os.path.exists(unpack_folder(cache)), f"{case}: {unpack_folder(cache)} was left behind")
    left = files_under(os.path.join(cache, "quindora"))
    check(not left, f"{case}: files left behind: {left[:3]}")
    escaped = [p for p in files_under(root) if "escaped" in os.path.basename(p)]
    check(not escaped, f"{case}: a pack entry was written outside the unpack folder: {escaped}")


def check_bad_arguments(game, env):
    cases = [["--bogus"], ["--seed"], ["--seed", "x"], ["--seed", "-1"], ["--deck", "spades"],
             ["--mode", "xeri"], ["--frames", "0"], ["--frames", "99999999999"], ["--pack"]]
    for args in cases:
        status, out, err = run([game, *args], env, timeout=30)
        lines = err.splitlines()
        log(f"{' '.join(args)}: exit {status}: {lines[0] if lines else ''}")
        check(status == 2, f"{args}: exit status {status}, not 2")
        check(lines and lines[0].startswith("quindora: "), f"{args}: no one-line error first: {err!r}")
        check(lines[1:] == ["Try 'quindora --help' for more information."],
              f"{args}: not the error and the pointer to --help alone: {err!r}")
        check("Traceback" not in err and "runtime error" not in err, f"{args}: {err}")


def check_no_display(game, folder):
    """Started with no display at all (from a bare terminal), the game says so and ends, with or without
    the options window, instead of running where nobody can see it."""
    cache = os.path.join(folder, "no-display")
    os.makedirs(cache)
    env = game_env("", cache)
    # From a bare terminal there is often no runtime folder either; trying Wayland then warns of it.
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"):
        env.pop(name, None)
    for args, window in (([], "the options window"), (["--no-options"], "the game's window")):
        status, out, err = run([game, *args], env, timeout=30)
        log(f"no display {' '.join(args)}: exit {status}: {err!r}")
        check(status not in (0, 2) and status > 0, f"no display {args}: exit status {status}")
        # One clean line, the same for both starts, with nothing of SDL's or Wayland's before it.
        check(err.startswith(f"quindora: cannot open {window}: no display. ") and err.count("\n") == 1
              and "\r" not in err, f"no display {args}: {err!r}")
        # --no-options fails the same way, so the message must not send the user there.
        check("--no-options" not in err, f"no display {args}: the message suggests --no-options: {err!r}")
        check_left_nothing(f"no display {args}", cache, folder)


def check_bad_packs(game, real_pack, display, folder):
    packs = make_packs(real_pack, folder)
    packs["missing pack"] = ("/nonexistent/res078.pak", "/nonexistent/res078.pak", True)
    for case, (pack, named, one_line) in packs.items():
        root = os.path.join(folder, case.replace(" ", "-"))
        cache = os.path.join(root, "cache")
        os.makedirs(cache)
        # An unattended run (--frames) reports on standard error only, with no message box to wait on.
        status, out, err = run([game, "--no-options", "--windowed", "--frames", "30", "--pack", pack],
                               game_env(display, cache), timeout=60)
        message = err.strip()
        log(f"{case}: exit {status}: {message}")
        check(status not in (0, 2) and status > 0, f"{case}: exit status {status}")
        check(message, f"{case}: no message")
        check(named in message, f"{case}: the message does not name {named!r}")
        check("runtime error" not in err and "AddressSanitizer" not in err, f"{case}: {err}")
        if one_line:
            check(len(message.splitlines()) == 1, f"{case}: the message is not one line")
            check(is_program_message(message), f"{case}: not a message of the program's own: {message!r}")
        check_left_nothing(case, cache, root)


def is_program_message(line):
    """A message the program writes on standard error: its name, then a sentence in lower case."""
    return line.startswith("quindora: ") and line[len("quindora: ")].islower()


def check_unusable_cache(game, real_pack, display, folder):
    """A cache folder that cannot be used (here a file stands where it should be) is needed only while
    starting: the game says so in one line of its own, unpacks into a private folder, and plays."""
    blocked = os.path.join(folder, "blocked-cache")
    with open(blocked, "w") as f:
        f.write("not a folder")
    status, out, err = run([game, "--no-options", "--windowed", "--frames", "5", "--pack", real_pack],
                           game_env(display, blocked), timeout=60)
    lines = err.splitlines()
    log(f"unusable cache folder: exit {status}: {err.strip()!r}")
    check(status == 0, f"unusable cache folder: exit status {status}: {err!r}")
    check(len(lines) == 1 and "private folder" in lines[0], f"unusable cache folder: not one line: {err!r}")
    check(is_program_message(lines[0]), f"unusable cache folder: not a message of the program's own: {err!r}")


def dismiss_message_box(game_run, env):
    """Waits for the message box of a started game (the one top-level window: the game window never
    opens), checks that the game waits for it, and presses Return; returns the exit status and stderr."""
    def message_box():
        if game_run.poll() is not None:
            raise TestFailure(f"the program ended with status {game_run.returncode} and no message box: "
                              f"{error_output(game_run).strip()}")
        root = set((xdotool(env, "search", "--maxdepth", "0", "") or "").split())
        boxes = [found for found in windows(env, "--maxdepth", "1", "") if found[0] not in root]
        return boxes[0] if boxes else None

    window, (x, y, width, height) = wait_until("the message box", message_box, timeout=30)
    log(f"message box {width}x{height} at ({x}, {y})")
    time.sleep(0.5)
    check(game_run.poll() is None, "the program ended before the message was dismissed")
    xdotool(env, "windowfocus", "--sync", window)
    xdotool(env, "key", "Return")
    return wait_for_end(game_run, "the message box was dismissed", timeout=30)


def check_message_box(game, display, folder):
    """Without --frames the user sees the message in a box; the program ends once it is dismissed."""
    with open(os.path.join(folder, "box.pak"), "wb") as f:
        f.write(b"not a pack at all\n" * 10)
    cache = os.path.join(folder, "box-cache")
    os.makedirs(cache)
    env = game_env(display, cache)
    game_run = start([game, "--no-options", "--windowed", "--pack", "box.pak"], env, cwd=folder)
    try:
        status, err = dismiss_message_box(game_run, env)
    finally:
        stop(game_run)
    check(status == 1, f"exit status {status} after the message box")
    check("box.pak" in err, f"the message does not name the pack: {err!r}")
    check_left_nothing("message box", cache, folder)


def check_missing_pack_box(game, display, folder):
    """A broken install started from the desktop's menu: no pack beside the program nor in
    ../share/quindora. The user is told in a box, before any options window, and the game ends; an
    unattended run (--frames) writes standard error only."""
    install = os.path.join(folder, "broken-install")
    os.makedirs(os.path.join(install, "bin"))
    lonely = os.path.join(install, "bin", "quindora")
    shutil.copy2(game, lonely)
    cache = os.path.join(install, "cache")
    os.makedirs(cache)
    env = game_env(display, cache)
    expected = "cannot find the resource pack res078.pak; looked at " + os.path.join(install, "bin", "res078.pak")

    status, out, err = run([lonely, "--no-options", "--frames", "5"], env, timeout=30)
    log(f"missing pack, unattended: exit {status}: {err.strip()}")
    check(status == 1, f"missing pack with --frames: exit status {status}")
    check(err.startswith("quindora: " + expected), f"missing pack with --frames: {err!r}")

    game_run = start([lonely], env)  # as the menu entry starts it: the options window would come first
    try:
        status, err = dismiss_message_box(game_run, env)
    finally:
        stop(game_run)
    check(status == 1, f"missing pack: exit status {status} after the message box")
    check(expected in err, f"missing pack: {err!r}")
    check_left_nothing("missing pack", cache, install)


def check_planted_set(game, real_pack, display, folder):
    """A complete-looking set in the cache folder that no run of this pack unpacked (planted, or left by
    another version killed while loading), here without the table picture: the game unpacks its own pack
    afresh instead of trusting it, starts, and leaves nothing behind."""
    cache = os.path.join(folder, "planted-cache")
    res = unpack_folder(cache)
    for sub in ("fntFonts", "Sounds", "Bitmaps", "Napoli", "Camoin", "Grafop"):
        os.makedirs(os.path.join(res, sub))
    with open(os.path.join(res, "Sounds", "CARD_FLIP.WAV"), "wb") as f:
        f.write(b"RIFF from another pack")
    status, out, err = run([game, "--no-options", "--windowed", "--frames", "5", "--pack", real_pack],
                           game_env(display, cache), timeout=60)
    log(f"planted set: exit {status}: {err.strip()!r}")
    check(status == 0, f"a planted set was trusted over a good pack: exit status {status}: {err!r}")
    check_left_nothing("planted set", cache, folder)


def test():
    game, real_pack = sys.argv[1], sys.argv[2]
    with scratch_folder("quindora-e2e-bad-") as folder, private_display() as display:
        check_bad_arguments(game, game_env(display, folder))
        check_no_display(game, folder)
        check_bad_packs(game, real_pack, display, folder)
        check_picture_and_sound_bombs(game, real_pack, display, folder)
        check_message_box(game, display, folder)
        check_missing_pack_box(game, display, folder)
        check_planted_set(game, real_pack, display, folder)
        check_unusable_cache(game, real_pack, display, folder)


if __name__ == "__main__":
    main(test)
