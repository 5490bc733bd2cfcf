#!/usr/bin/env bash
# The manual page renders without a single groff or man warning, and its OPTIONS section lists exactly the
# options that `quindora --help` prints, so an option added to one and not the other is caught.
# Usage: check_man_page.sh MANPAGE [GAME]
set -euo pipefail
for tool in groff man; do
  if ! command -v "$tool" >/dev/null; then
    # In CI every tool is installed by the scripts: a missing one fails rather than skips.
    [ -n "${CI:-}" ] && { echo "FAIL: $tool is not installed (scripts/ensure-deps.sh --test installs it)"; exit 1; }
    echo "skipped: $tool is not installed (scripts/ensure-deps.sh --test installs it)"
    exit 77
  fi
done
page=$1
game=${2:-}
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# groff's -ww turns on every warning; -z formats without output. Both macro packages man(1) may use.
for macros in -man -mandoc; do
  warnings=$(groff -ww -z "$macros" "$page" 2>&1) || fail "groff $macros exits with an error"
  [ -z "$warnings" ] || fail "groff -ww $macros warns:"$'\n'"$warnings"
done
# man -l formats the page as a user sees it; --warnings passes -ww to groff there too.
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man -l $page fails"
[ -z "$warnings" ] || fail "man -l warns:"$'\n'"$warnings"

if [ -n "$game" ]; then
  # Plain text of the OPTIONS section, wide enough that no tag wraps; each entry's tag is indented 7.
  rendered=$(groff -man -Tascii -P-cbou -rLL=200n "$page")
  tags=$(awk '/^OPTIONS$/ { on = 1; next } /^[A-Z]/ { on = 0 } on' <<<"$rendered" |
    grep -oE '^ {7}--[a-z0-9-]+' | tr -d ' ' | sort -u)
  [ -n "$tags" ] || fail "found no option in the OPTIONS section"
  help=$("$game" --help | grep -oE '^ +--[a-z0-9-]+' | tr -d ' ' | sort -u)
  [ -n "$help" ] || fail "found no option in quindora --help"
  for option in $(comm -23 <(echo "$help") <(echo "$tags")); do
    fail "quindora --help prints $option but the manual page's OPTIONS section does not describe it"
  done
  for option in $(comm -13 <(echo "$help") <(echo "$tags")); do
    fail "the manual page describes $option but quindora --help does not print it"
  done
fi
exit "$failed"
