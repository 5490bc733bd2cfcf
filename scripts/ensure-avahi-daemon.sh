#!/usr/bin/env bash
# Lays out Debian's Avahi daemon for the local-network test without installing its package: installing it
# would start the daemon in the machine's own network at once, where it announces the machine. The test
# runs this copy only inside a network namespace of its own.
# Usage: scripts/ensure-avahi-daemon.sh [FOLDER]   (default: .cache/avahi-daemon of the project)
# Needs the daemon's libraries (libavahi-core7, libdaemon0), which scripts/ensure-deps.sh --test installs
# before calling this. Quick when everything is already there; safe to run again.
set -euo pipefail
folder=${1:-"$(cd "$(dirname "$0")/.." && pwd)/.cache/avahi-daemon"}
policy=/usr/share/dbus-1/system.d/avahi-dbus.conf

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "error: the local-network test's Avahi daemon needs root or sudo to set up" >&2
  exit 1
fi

# The daemon is taken at the very version of its installed library, which it is built against.
version=$(dpkg-query -W -f='${Version}' libavahi-core7 2>/dev/null) || {
  echo "error: libavahi-core7 is not installed (scripts/ensure-deps.sh --test installs it)" >&2
  exit 1
}
daemon=$folder/root/usr/sbin/avahi-daemon

if [ ! -x "$daemon" ] || [ "$(cat "$folder/version" 2>/dev/null)" != "$version" ]; then
  echo "Laying out avahi-daemon $version in $folder (not installed, not started)"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # apt-get download runs as whoever asks, so the file and the folder belong to them; as root, apt's own
  # unprivileged user could not write into the private temporary folder.
  download=(apt-get download -q)
  [ "$(id -u)" -eq 0 ] && download+=(-o APT::Sandbox::User=root)
  if ! (cd "$work" && "${download[@]}" "avahi-daemon=$version" >/dev/null); then
    "${as_root[@]}" apt-get update -q
    (cd "$work" && "${download[@]}" "avahi-daemon=$version" >/dev/null)
  fi
  dpkg-deb -x "$work"/avahi-daemon_*.deb "$work/root"
  mkdir -p "$folder"
  rm -rf "$folder/root"
  mv "$work/root" "$folder/root"
  echo "$version" >"$folder/version"
fi

# The daemon looks its user up even when told not to drop root.
getent passwd avahi >/dev/null ||
  "${as_root[@]}" useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin avahi
# The system bus lets the daemon own its name only with the package's policy; the policy grants nothing to
# anyone while no daemon runs.
cmp -s "$folder/root$policy" "$policy" || "${as_root[@]}" install -m 644 -D "$folder/root$policy" "$policy"
