#!/usr/bin/env bash
# The menu entry and the AppStream entry pass their validators and agree with the rest of the project:
# a content rating is given, the launchable menu entry exists, the screenshots are the pictures in docs/, the newest release is
# the project's version, as is the changelog's newest entry.
# Usage: check_metadata.sh SOURCE_DIR VERSION
set -euo pipefail
for tool in desktop-file-validate appstreamcli dpkg-parsechangelog; do
  if ! command -v "$tool" >/dev/null; then
    # In CI every tool is installed by the scripts: a missing one fails rather than skips.
    [ -n "${CI:-}" ] && { echo "FAIL: $tool is not installed (scripts/ensure-deps.sh --test installs it)"; exit 1; }
    echo "skipped: $tool is not installed (scripts/ensure-deps.sh --test installs it)"
    exit 77
  fi
done
source_dir=$1
version=$2
desktop=$source_dir/data/quindora.desktop
metainfo=$(echo "$source_dir"/data/*.metainfo.xml)
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

desktop-file-validate "$desktop" || fail "desktop-file-validate refuses $desktop"
# --no-net: the screenshots' addresses are not fetched; any error or warning fails the check.
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate refuses $metainfo"

# The validator only mentions a missing content rating; software centres need one to list the game.
grep -q '<content_rating type="oars-' "$metainfo" || fail "$metainfo has no OARS content rating"
id=$(grep -oP '<id>\K[^<]+' "$metainfo")
[ "$(basename "$metainfo")" = "$id.metainfo.xml" ] || fail "$metainfo is not named after its id $id"
launchable=$(grep -oP '<launchable type="desktop-id">\K[^<]+' "$metainfo")
[ -f "$source_dir/data/$launchable" ] || fail "the launchable $launchable is not in data/"
while read -r shot; do
  [ -f "$source_dir/docs/$shot" ] || fail "the screenshot $shot is not in docs/"
done < <(grep -oP '<image[^>]*>[^<]*/\K[^/<]+(?=</image>)' "$metainfo")
newest=$(grep -oP '<release version="\K[^"]+' "$metainfo" | head -n 1)
[ "$newest" = "$version" ] || fail "the newest release in $metainfo is $newest, the project is at $version"
changelog=$(dpkg-parsechangelog -l "$source_dir/data/changelog" -S Version) ||
  fail "dpkg-parsechangelog cannot read data/changelog"
[ "$changelog" = "$version" ] || fail "the newest entry in data/changelog is $changelog, the project is at $version"
exit "$failed"
