#!/usr/bin/env bash
# Installs the Debian packages Quindora needs to build, test and run, but only those that are missing.
# Usage: scripts/ensure-deps.sh [--test]   (--test adds what the test suite needs: Xvfb, xdotool, ImageMagick, clang,
#                                           GNU time, xmessage to lay a window over the game's, and the tools that
#                                           build and check the Debian package and its metadata, and the
#                                           system bus, namespace tools and Avahi daemon of the
#                                           local-network test, and the locale sources the language
#                                           tests compile into a private folder)
# avahi-daemon is not installed here: on a machine run by systemd, Debian's package starts the daemon in the
# machine's own network at once, and it announces the machine there. For the local-network test, which
# starts its own daemon inside a network namespace, scripts/ensure-avahi-daemon.sh lays the package's files
# out in the project's .cache folder instead, with only the daemon's libraries installed.
# nginx, for the reverse-proxy test, is laid out the same way by scripts/ensure-nginx.sh (openssl makes
# the test's certificate).
# systemd is there for systemd-analyze, which the package test runs on the table server's unit; where systemd is
# not what the machine booted with, installing it starts nothing.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config
  libsdl2-dev libsdl2-image-dev libjpeg62-turbo-dev zlib1g-dev libgtk-3-dev
  libcairo2-dev libenet-dev fonts-urw-base35 fonts-dejavu-core libavahi-client-dev libavahi-client3
  googletest libgtest-dev libgmock-dev libbenchmark-dev libboost1.74-dev gettext)
if [ "${1:-}" = "--test" ]; then
  packages+=(xvfb xauth xdotool x11-utils imagemagick clang libclang-rt-14-dev sox
    dpkg-dev file binutils appstream desktop-file-utils groff-base man-db time openbox
    iproute2 util-linux dbus-daemon libavahi-core7 libdaemon0 systemd
    openssl libssl3 libpcre2-8-0 libcrypt1 zlib1g chromium locales)
fi
# The browser page is built with npm packages: Debian's Node.js and npm, only where no node is installed.
command -v node >/dev/null 2>&1 || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then
    sudo_cmd=()
  elif command -v sudo >/dev/null 2>&1; then
    sudo_cmd=(sudo)
  else
    echo "error: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if [ "${1:-}" = "--test" ]; then
  "$(dirname "$0")/ensure-avahi-daemon.sh"
  "$(dirname "$0")/ensure-nginx.sh"
fi

# The page's build tools, exactly as web/package-lock.json pins them, whenever the lockfile differs from
# what node_modules holds (npm ci leaves a copy of it there).
web=$(dirname "$0")/../web
if [ -f "$web/package-lock.json" ] && ! cmp -s "$web/package-lock.json" "$web/node_modules/.package-lock.json.ci"; then
  (cd "$web" && npm ci --no-audit --no-fund --loglevel=error && cp package-lock.json node_modules/.package-lock.json.ci)
fi
