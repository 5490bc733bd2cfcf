#!/usr/bin/env bash
# Runs the local-network probe against a real Avahi daemon, inside a network namespace made for the test
# with nothing but loopback and a private /run (its own system bus and daemon), so that no multicast ever
# leaves the machine. The daemon is Debian's, laid out by scripts/ensure-avahi-daemon.sh in FOLDER and
# never installed. Skipped (exit 77) where it cannot run; with CI set, that fails instead.
# Usage: lan_namespace_test.sh PROBE MODULE FOLDER
set -u
probe=$1
module=$2
folder=$3
daemon=$folder/root/usr/sbin/avahi-daemon
config=$folder/root/etc/avahi/avahi-daemon.conf
skip() {
  local why="$* (the local-network test needs root, ip netns, unshare, dbus-daemon and the Avahi daemon that scripts/ensure-deps.sh --test lays out)"
  # In CI the scripts set everything up: a test that cannot run there is a fault, not a skip.
  if [ -n "${CI:-}" ]; then
    echo "FAIL: $why"
    exit 1
  fi
  echo "skipped: $why"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "not root"
PATH=$PATH:/usr/sbin:/sbin
for tool in ip unshare dbus-daemon; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -x "$daemon" ] || skip "no Avahi daemon at $daemon"
"$daemon" --version >/dev/null 2>&1 || skip "$daemon does not run (are libavahi-core7 and libdaemon0 installed?)"
getent passwd avahi >/dev/null || skip "there is no user avahi, which the daemon looks up"
[ -f /usr/share/dbus-1/system.d/avahi-dbus.conf ] || skip "the system bus has no policy for Avahi"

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

# Inside: a private /run, so that the daemons' sockets and pid files are the namespace's own. Exit 77
# from inside says the daemons could not be started there.
timeout 60 ip netns exec "$ns" unshare --mount --fork bash -c '
  set -u
  daemon=$3
  mount -t tmpfs none /run || exit 77
  mkdir -p /run/dbus /run/avahi-daemon
  dbus-daemon --system --fork || { echo "cannot start a system bus in the namespace"; exit 77; }
  "$daemon" -f "$4" --daemonize --no-chroot --no-drop-root --no-rlimits ||
    { echo "cannot start avahi-daemon in the namespace"; exit 77; }
  for _ in $(seq 50); do "$daemon" --check && break; sleep 0.1; done
  "$1" "$2"
  status=$?
  "$daemon" --kill
  exit $status
' probe "$probe" "$module" "$daemon" "$config"
status=$?
[ "$status" -eq 77 ] && skip "the daemons could not be started in the namespace"
exit "$status"
