#!/usr/bin/env bash
# Lays out Debian's nginx for the reverse-proxy test without installing its package: installing it would
# start a web server on the machine's port 80 at once (where systemd runs). The test starts this copy itself,
# on loopback only, with a configuration of its own.
# Usage: scripts/ensure-nginx.sh [FOLDER]   (default: .cache/nginx of the project)
# Needs nginx's libraries (libssl3, libpcre2-8-0, libcrypt1, zlib1g), which scripts/ensure-deps.sh --test
# installs before calling this. Quick when everything is already there; safe to run again.
set -euo pipefail
folder=${1:-"$(cd "$(dirname "$0")/.." && pwd)/.cache/nginx"}

version=$(apt-cache policy nginx 2>/dev/null | awk '/Candidate:/ { print $2 }')
if [ -z "$version" ] || [ "$version" = "(none)" ]; then
  apt-get update -q >/dev/null
  version=$(apt-cache policy nginx | awk '/Candidate:/ { print $2 }')
fi
binary=$folder/root/usr/sbin/nginx

if [ ! -x "$binary" ] || [ "$(cat "$folder/version" 2>/dev/null)" != "$version" ]; then
  echo "Laying out nginx $version in $folder (not installed, not started)"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  download=(apt-get download -q)
  [ "$(id -u)" -eq 0 ] && download+=(-o APT::Sandbox::User=root)
  (cd "$work" && "${download[@]}" "nginx=$version" >/dev/null)
  dpkg-deb -x "$work"/nginx_*.deb "$work/root"
  mkdir -p "$folder"
  rm -rf "$folder/root"
  mv "$work/root" "$folder/root"
  echo "$version" >"$folder/version"
fi
