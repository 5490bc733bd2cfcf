# Shared helpers of the end-to-end tests: a private X server, running the game, reading screenshots
# and telling felt from cards, paper and ink by colours measured in the same picture.
import contextlib
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

SCREEN = "1024x768x24"


class TestFailure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def log(*parts):
    print(*parts, flush=True)


SKIPPED = 77  # what CTest is told to count as a skipped test
TOOLS = ["Xvfb", "xdotool", "convert", "import"]


def skip_for_missing(tools, package_hint):
    """A test that cannot run for want of a tool is skipped on a developer's machine; in CI (the CI
    environment variable set), where the scripts install every tool, it fails instead, so that a
    missing tool never turns a run green with nothing tested."""
    missing = [tool for tool in tools if shutil.which(tool) is None]
    if not missing:
        return
    what = "missing " + ", ".join(missing) + f" ({package_hint})"
    if os.environ.get("CI"):
        log("FAIL: " + what)
        sys.exit(1)
    log("SKIPPED: " + what)
    sys.exit(SKIPPED)


def main(test):
    """Runs test() and turns a failure into exit status 1 with its message."""
    skip_for_missing(TOOLS, "scripts/ensure-deps.sh --test installs them")
    try:
        test()
    except TestFailure as failure:
        log("FAIL:", failure)
        sys.exit(1)
    log("PASS")


# ---------------------------------------------------------------------------------------------
# Processes and the X server


@contextlib.contextmanager
def private_display(screen=SCREEN):
    """A fresh Xvfb of our own (of the given size and depth), so that tests running side by side never share a pointer or windows.
    -noreset: by default the server resets when its last client leaves, and drops whoever connects
    meanwhile; with short-lived clients (xdotool, import, the game's message box) that happens."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as pipe:
        while not number.endswith(b"\n"):
            chunk = pipe.read(1)
            if not chunk:
                break
            number += chunk
    try:
        check(number.strip().isdigit(), "Xvfb did not start")
        yield ":" + number.decode().strip()
    finally:
        server.terminate()
        try:
            server.wait(10)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()


def window_manager_running(env):
    """Whether a window manager has taken the display (it marks the root window as its own)."""
    done = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, capture_output=True,
                          text=True, timeout=30)
    return done.returncode == 0 and "window id #" in done.stdout


@contextlib.contextmanager
def window_manager(env, folder):
    """A window manager (openbox) on env's display, as a desktop has one: it frames windows, gives the
    focus to a window clicked, and carries out full-screen requests. Plain Xvfb has none. Its settings
    are openbox's own defaults, never a developer's (which might focus the window under the pointer):
    it looks for them, and keeps what it writes, under folder."""
    manager_env = dict(env, XDG_CONFIG_HOME=os.path.join(folder, "wm-config"),
                       XDG_CACHE_HOME=os.path.join(folder, "wm-cache"))
    manager = subprocess.Popen(["openbox", "--sm-disable"], env=manager_env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        wait_until("the window manager", lambda: window_manager_running(env), timeout=30)
        yield
    finally:
        manager.terminate()
        try:
            manager.wait(10)
        except subprocess.TimeoutExpired:
            manager.kill()
            manager.wait()


@contextlib.contextmanager
def scratch_folder(prefix):
    folder = tempfile.mkdtemp(prefix=prefix)
    try:
        yield folder
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def game_env(display, cache_home):
    env = dict(os.environ)
    env.pop("SDL_VIDEODRIVER", None)
    # The game speaks English here whatever the machine's language: the pictures looked for are English.
    for variable in ("LANGUAGE", "LC_ALL", "LC_MESSAGES"):
        env.pop(variable, None)
    env["LANG"] = "C.UTF-8"
    env.update(DISPLAY=display, XDG_CACHE_HOME=cache_home, SDL_AUDIODRIVER="dummy")
    return env


def unpack_folder(cache_home):
    return os.path.join(cache_home, "quindora", "res")


def files_under(folder):
    """Every file below folder, with its path."""
    return [os.path.join(root, name) for root, _, names in os.walk(folder) for name in names]


def run(args, env, timeout):
    """Runs a program to its end; returns (status, stdout, stderr)."""
    try:
        done = subprocess.run(args, env=env, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise TestFailure(f"{' '.join(args)} did not end within {timeout} s")
    return done.returncode, done.stdout, done.stderr


def start(args, env, **options):
    """Starts a program in a process group of its own, so that stop() also reaches its children (the
    message box of SDL runs in a child process). Its standard error goes to a file, never a pipe that
    could fill up while the test waits on something else."""
    errors = tempfile.TemporaryFile(mode="w+")
    process = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=errors, text=True,
                               start_new_session=True, **options)
    process.errors = errors
    return process


def error_output(process):
    """What a program that start() started wrote to standard error so far."""
    process.errors.seek(0)
    return process.errors.read()


def wait_for_end(process, after, timeout=60):
    """Waits for a program that start() started to end by itself; returns its status and standard error."""
    try:
        status = process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        raise TestFailure(f"the program did not end after {after}")
    return status, error_output(process)


def stop(process):
    """Ends a process that start() started, and whatever it left running in its group."""
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def wait_until(what, probe, timeout, interval=0.2):
    """Calls probe until it returns something true; returns that, or fails after timeout seconds."""
    end = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > end:
            raise TestFailure(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def xdotool(env, *args):
    done = subprocess.run(["xdotool", *map(str, args)], env=env, capture_output=True, text=True, timeout=30)
    return done.stdout.strip() if done.returncode == 0 else None


def window_geometry(env, window):
    """(x, y, width, height) of a window on the screen, or None when it is gone."""
    text = xdotool(env, "getwindowgeometry", "--shell", window)
    if text is None:
        return None
    values = dict(line.split("=", 1) for line in text.splitlines() if "=" in line)
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def windows(env, *search):
    """(window, geometry) of each window that `xdotool search` finds and that still exists."""
    found = []
    for window in (xdotool(env, "search", *search) or "").split():
        geometry = window_geometry(env, window)
        if geometry:
            found.append((window, geometry))
    return found


def game_window(env):
    """The game's 800 x 600 window and its geometry, or None while there is none. Only a shown window
    counts: the game makes its window hidden while it loads, and a key sent to it then is lost (focusing an
    unmapped window fails), which on a busy machine made a test's Escape go nowhere."""
    for window, geometry in windows(env, "--onlyvisible", "--class", "quindora"):
        if geometry[2:] == (800, 600):
            return window, geometry
    return None


def click(env, x, y, button=1):
    """Moves the pointer to a screen point and clicks, holding the button long enough for a frame to
    see it."""
    xdotool(env, "mousemove", "--sync", x, y)
    time.sleep(0.1)
    xdotool(env, "mousedown", button)
    time.sleep(0.15)
    xdotool(env, "mouseup", button)


def press_key(env, window, key):
    """Focuses a window and holds a key for a moment: the game reads the keys' state once a frame, so a
    press and release that fall between two frames would go unseen."""
    xdotool(env, "windowfocus", "--sync", window)
    xdotool(env, "keydown", key)
    time.sleep(0.2)
    xdotool(env, "keyup", key)


def grab_screen(env, path, area=None):
    """Saves what the X screen shows, all of it or the area (x, y, width, height), to path (a .bmp is
    the quickest to write and read); returns the Image, or None when the grab failed."""
    crop = ["-crop", "%dx%d+%d+%d" % (area[2], area[3], area[0], area[1]), "+repage"] if area else []
    target = "BMP3:" + path if path.endswith(".bmp") else path
    done = subprocess.run(["import", "-window", "root", *crop, target], env=env, capture_output=True,
                          timeout=30)
    return load_image(path) if done.returncode == 0 and os.path.exists(path) else None


# ---------------------------------------------------------------------------------------------
# Pictures


class Image:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def pixels(self, rect):
        """Every pixel of rect = (left, top, right, bottom), right and bottom excluded."""
        left, top, right, bottom = rect
        for y in range(max(0, top), min(self.height, bottom)):
            for x in range(max(0, left), min(self.width, right)):
                yield self.pixel(x, y)

    def save_png(self, path):
        """Writes the picture as a PNG (through ImageMagick, from a plain PPM)."""
        ppm = b"P6\n%d %d\n255\n" % (self.width, self.height) + self.rgb
        subprocess.run(["convert", "ppm:-", "-strip", "-define", "png:compression-level=9", path],
                       input=ppm, check=True, timeout=60)

    def crop(self, left, top, width, height):
        rows = []
        for y in range(top, top + height):
            start = (y * self.width + left) * 3
            rows.append(self.rgb[start:start + width * 3])
        return Image(width, height, b"".join(rows))


def _load_bmp(data):
    """Uncompressed 24- or 32-bit BMP, as SDL writes them."""
    offset, = struct.unpack_from("<I", data, 10)
    width, height, _, bits, compression = struct.unpack_from("<iiHHI", data, 18)
    if bits not in (24, 32) or compression not in (0, 3):
        return None
    step = bits // 8
    stride = (width * step + 3) & ~3
    rows = []
    for row in range(abs(height)):
        source = height - 1 - row if height > 0 else row
        line = data[offset + source * stride: offset + source * stride + width * step]
        out = bytearray(width * 3)
        # Stored blue, green, red (and a fourth byte for 32 bits).
        out[0::3] = line[2::step]
        out[1::3] = line[1::step]
        out[2::3] = line[0::step]
        rows.append(bytes(out))
    return Image(width, abs(height), b"".join(rows))


def load_image(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] == b"BM":
        image = _load_bmp(data)
        if image:
            return image
    # Anything else goes through ImageMagick as a plain PPM.
    ppm = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True, check=True).stdout
    magic, size, maxval, rgb = ppm.split(b"\n", 3)
    check(magic == b"P6" and maxval == b"255", f"{path}: unexpected PPM header")
    width, height = map(int, size.split())
    return Image(width, height, rgb[:width * height * 3])


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


class ColourRange:
    """The colours of a surface (felt, paper) measured in reference regions of the picture itself."""

    def __init__(self, image, regions, margin):
        samples = [p for rect in regions for p in image.pixels(rect)]
        check(samples, "empty reference regions")
        # Percentiles, so that a stray card edge or flying card in a reference region cannot widen it.
        self.low = [percentile([p[c] for p in samples], 0.02) - margin for c in range(3)]
        self.high = [percentile([p[c] for p in samples], 0.98) + margin for c in range(3)]

    def contains(self, p):
        return all(self.low[c] <= p[c] <= self.high[c] for c in range(3))

    def share(self, image, rect):
        """The fraction of rect's pixels whose colour lies in the range."""
        pixels = list(image.pixels(rect))
        return sum(1 for p in pixels if self.contains(p)) / max(1, len(pixels))

    def __repr__(self):
        return f"ColourRange({self.low}..{self.high})"


# Places of the 800 x 600 table that only the felt shows in play: the left and right edges beside
# the hands and piles, and a band right of the table places (the strip between the lower hands holds
# the guides' status line).
FELT_ONLY = [(0, 165, 4, 415), (792, 165, 800, 415), (586, 220, 606, 400)]


def felt_range(image, regions=FELT_ONLY):
    return ColourRange(image, regions, margin=20)


def luminance(p):
    return (299 * p[0] + 587 * p[1] + 114 * p[2]) // 1000
