#!/usr/bin/env bash
# Runs the local-network probe against a real Avahi daemon, inside a network namespace made for the test
# with nothing but loopback and a private /run (its own system bus and daemon), so that no multicast ever
# leaves the machine. Skipped (exit 77) where such a namespace cannot be made.
# Usage: lan_namespace_test.sh PROBE MODULE
set -u
probe=$1
module=$2
skip() {
  echo "skipped: $* (the local-network test needs root, ip netns, unshare, dbus-daemon and avahi-daemon)"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "not root"
PATH=$PATH:/usr/sbin:/sbin
for tool in ip unshare dbus-daemon; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
# Not installed by the project's scripts: Debian's package would start a daemon in the machine's own network.
command -v avahi-daemon >/dev/null ||
  skip "avahi-daemon is not installed (apt-get install avahi-daemon; the test runs it only inside its namespace)"

ns=quindora-lan-$$
ip netns add "$ns" 2>/dev/null || skip "cannot make a network namespace"
# Whatever happens, every process left in the namespace (the daemons, a stuck probe) ends, and the
# namespace goes with them.
cleanup() {
  for pid in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$pid" 2>/dev/null; done
  ip netns del "$ns" 2>/dev/null
}
trap cleanup EXIT
ip netns exec "$ns" ip link set lo up || skip "cannot bring up loopback in the namespace"

# Inside: a private /run, so that the daemons' sockets and pid files are the namespace's own.
timeout 60 ip netns exec "$ns" unshare --mount --fork bash -c '
  set -u
  mount -t tmpfs none /run || exit 77
  mkdir -p /run/dbus /run/avahi-daemon
  dbus-daemon --system --fork || { echo "skipped: cannot start a system bus in the namespace"; exit 77; }
  avahi-daemon --daemonize --no-chroot --no-drop-root --no-rlimits ||
    { echo "skipped: cannot start avahi-daemon in the namespace"; exit 77; }
  for _ in $(seq 50); do avahi-daemon --check && break; sleep 0.1; done
  "$1" "$2"
  status=$?
  avahi-daemon --kill
  exit $status
' probe "$probe" "$module"
