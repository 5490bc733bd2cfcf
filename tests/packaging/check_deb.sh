#!/usr/bin/env bash
# Builds the Debian package with CPack and checks it as a user's machine would meet it: exactly the
# game's files, dependencies read from the binary, the game starting from the unpacked tree (finding its
# pack through ../share/quindora), and an install and purge in a throw-away dpkg root that leave nothing.
# Usage: check_deb.sh BUILD_DIR SCRATCH_DIR VERSION
set -euo pipefail
for tool in cpack dpkg-deb dpkg-shlibdeps file readelf; do
  if ! command -v "$tool" >/dev/null; then
    # In CI every tool is installed by the scripts: a missing one fails rather than skips.
    [ -n "${CI:-}" ] && { echo "FAIL: $tool is not installed (scripts/ensure-deps.sh --test installs it)"; exit 1; }
    echo "skipped: $tool is not installed (scripts/ensure-deps.sh --test installs it)"
    exit 77
  fi
done
build=$1
work=$2
version=$3
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# Every file the package holds; anything else (a test, the pack builder, a library) is a fault. The one
# libraries, the options window's module and the local-network module, are the game's own: loaded only
# when the window is shown or a table is announced or looked for.
expected=(
  usr/games/quindora
  usr/share/quindora/res078.pak
  usr/share/quindora/res078-2x.pak
  usr/lib/games/quindora/libquindora-options.so
  usr/lib/games/quindora/libquindora-lan.so
  usr/lib/games/quindora/libquindora-web.so
  usr/lib/systemd/system/quindora-serve.service
  usr/share/applications/quindora.desktop
  usr/share/icons/hicolor/scalable/apps/quindora.svg
  usr/share/metainfo/invalid.quindora.quindora.metainfo.xml
  usr/share/man/man6/quindora.6.gz
  usr/share/doc/quindora/copyright
  usr/share/doc/quindora/changelog.gz
  usr/share/doc/quindora/README.md
)
# The catalogues of the game's languages.
while IFS= read -r lang; do
  case $lang in ''|'#'*) continue ;; esac
  expected+=("usr/share/locale/$lang/LC_MESSAGES/quindora.mo")
done <"$(dirname "$0")/../../po/LINGUAS"
# The browser page, when the build made it: every file of the build's web folder, under share/quindora/web.
if [ -d "$build/web" ]; then
  while IFS= read -r page_file; do expected+=("usr/share/quindora/web/$page_file"); done \
    < <(cd "$build/web" && find . -type f | sed 's|^\./||' | sort)
fi
# Libraries the game links, which dpkg-shlibdeps must have found (with a version, as it writes them).
needed=(libc6 libstdc++6 libsdl2-2.0-0 libjpeg62-turbo zlib1g libgtk-3-0 libavahi-client3)
# Libraries only the pack builder uses: the game decodes its JPEG and mixes its sounds itself.
unwanted=(libsdl2-image-2.0-0 libsdl2-mixer-2.0-0)

rm -rf "$work"
mkdir -p "$work"
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack -G DEB failed" >&2
  exit 1
fi
deb=$work/out/quindora_${version}_$(dpkg --print-architecture).deb
if [ ! -f "$deb" ]; then
  echo "FAIL: cpack made no $deb; it made: $(ls "$work/out")" >&2
  exit 1
fi

# Contents: dpkg-deb -c lists ./usr/..., folders with a trailing slash.
files=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v '/$' | sed 's|^\./||' | sort)
extra=$(comm -13 <(printf '%s\n' "${expected[@]}" | sort) <(echo "$files"))
missing=$(comm -23 <(printf '%s\n' "${expected[@]}" | sort) <(echo "$files"))
[ -z "$missing" ] || fail "missing from the package: $missing"
[ -z "$extra" ] || fail "not meant to be in the package: $extra"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = quindora ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version), not $version"
[ "$(field Section)" = games ] || fail "Section is $(field Section), not games"
[[ "$(field Maintainer)" =~ ^.+\ \<.+@.+\>$ ]] || fail "Maintainer is not \"Name <address>\": $(field Maintainer)"
[ "$(field Description | wc -l)" -ge 2 ] || fail "the Description has no long part"
depends=$(field Depends)
for library in "${needed[@]}"; do
  [[ ", $depends," =~ ", $library (>= "[^\)]+")," ]] ||
    fail "Depends lacks \"$library (>= version)\" as dpkg-shlibdeps writes it: $depends"
done
for library in "${unwanted[@]}"; do
  [[ ", $depends," != *", $library "* ]] || fail "Depends names $library, which the game no longer links: $depends"
done

# The Avahi daemon is only suggested: the game, and joining a table by its address, work without it.
[[ ", $depends," != *", avahi-daemon"* ]] || fail "Depends names avahi-daemon, which the game does not need: $depends"
[[ ", $(field Suggests)," == *", avahi-daemon,"* ]] || fail "Suggests lacks avahi-daemon: $(field Suggests)"

# The unpacked tree: a stripped binary without a search path of the build, started by the menu entry's
# command with no display or sound needed (SDL's dummy drivers), finding the pack next to it.
tree=$work/tree
dpkg-deb -x "$deb" "$tree"
game=$tree/usr/games/quindora
file "$game" | grep -q ', stripped' || fail "the packaged game is not stripped: $(file -b "$game")"
! readelf -d "$game" | grep -qE 'R(UN)?PATH' || fail "the packaged game keeps a library search path"
# Avahi's client (and D-Bus under it) is loaded with the local-network module, never at every start.
! readelf -d "$game" | grep -qE 'NEEDED.*lib(avahi|dbus)' || fail "the packaged game itself links Avahi or D-Bus"
command=$(grep -oP '^Exec=\K\S+' "$tree/usr/share/applications/quindora.desktop")
mkdir -p "$work/cache"
if ! env PATH="$tree/usr/games:$PATH" XDG_CACHE_HOME="$work/cache" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  "$command" --no-options --windowed --frames 5 --screenshot "$work/frame.bmp"; then
  fail "the menu entry's command \"$command\" does not start the unpacked game"
elif [ ! -s "$work/frame.bmp" ]; then
  fail "the unpacked game ran but saved no frame"
fi

# The web side's module needs no Boost library (Beast and Asio are headers), only the C++ runtime.
web_needs=$(readelf -d "$tree/usr/lib/games/quindora/libquindora-web.so" | grep -oP 'NEEDED.*\[\K[^]]+' | sort | tr '\n' ' ')
[[ "$web_needs" =~ ^((ld-linux-[a-z0-9_-]+|lib(c|m|gcc_s|stdc\+\+))\.so\.[0-9]+ )+$ ]] || fail "the web module needs more than the C++ runtime: $web_needs"

# The table server's unit, as systemd reads it, against the unpacked program (its manual page is not
# installed on this machine, so the Documentation= line is not looked up).
unit=$tree/usr/lib/systemd/system/quindora-serve.service
if ! command -v systemd-analyze >/dev/null; then
  [ -n "${CI:-}" ] && fail "systemd-analyze is not installed (scripts/ensure-deps.sh --test installs systemd)"
else
  mkdir -p "$work/unit"
  sed "s|^ExecStart=/usr/games/quindora|ExecStart=$game|" "$unit" >"$work/unit/quindora-serve.service"
  grep -q "^ExecStart=$game --serve" "$work/unit/quindora-serve.service" || fail "the unit does not start /usr/games/quindora --serve"
  grep -q '^DynamicUser=yes' "$unit" || fail "the unit does not run as a dynamic user"
  if ! SYSTEMD_LOG_LEVEL=notice systemd-analyze verify --man=no "$work/unit/quindora-serve.service" >"$work/verify.log" 2>&1 ||
     grep -q . "$work/verify.log"; then
    cat "$work/verify.log" >&2
    fail "systemd-analyze verify finds fault with quindora-serve.service"
  fi
fi

# Install and purge in a throw-away root with its own dpkg database: the machine's own packages and
# files are not touched. The root has no libraries, hence --force-depends. dpkg needs root for this.
if [ "$(id -u)" -ne 0 ]; then
  echo "note: not root, so the install and purge in a throw-away root are left out"
  exit "$failed"
fi
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers" "$root/var/log"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
dpkg_root=(dpkg --root="$root" --log="$root/var/log/dpkg.log")
if ! "${dpkg_root[@]}" --force-depends -i "$deb" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  fail "dpkg -i in the throw-away root failed"
fi
[ "$("${dpkg_root[@]}" -s quindora | grep '^Status:')" = "Status: install ok installed" ] ||
  fail "after dpkg -i, quindora is not installed in the throw-away root"
for path in "${expected[@]}"; do
  [ -f "$root/$path" ] || fail "dpkg -i did not install $path"
done
if ! "${dpkg_root[@]}" --purge quindora >"$work/purge.log" 2>&1; then
  cat "$work/purge.log" >&2
  fail "dpkg --purge in the throw-away root failed"
fi
left=$(cd "$root" && find . -mindepth 1 -path ./var -prune -o -print)
[ -z "$left" ] || fail "dpkg --purge left behind: $left"
! "${dpkg_root[@]}" -s quindora 2>/dev/null | grep -q '^Status: install' || fail "quindora is still known after purge"
exit "$failed"
