#!/usr/bin/env bash
# Every catalogue listed in po/LINGUAS compiles with msgfmt's checks (printf placeholders, headers) and is
# complete: no untranslated and no fuzzy message, and none left behind by the template.
# Usage: check_catalogues.sh PO_FOLDER
set -euo pipefail
po=$1
failed=0
fail() {
  echo "FAIL: $*" >&2
  failed=1
}
template_ids=$(msgcat --no-wrap "$po/quindora.pot" | grep -c '^msgid ' || true)
while read -r ll; do
  [ -n "$ll" ] || continue
  file=$po/$ll.po
  [ -f "$file" ] || { fail "po/LINGUAS lists $ll but $file is missing"; continue; }
  stats=$(LC_ALL=C msgfmt --check --statistics -o /dev/null "$file" 2>&1) || { fail "msgfmt --check refuses $file: $stats"; continue; }
  case $stats in
    *fuzzy* | *untranslated*) fail "$file is not complete: $stats" ;;
  esac
  # A message the template has and the catalogue lacks would be shown in English.
  missing=$(msgcomm --unique --no-wrap "$po/quindora.pot" "$file" 2>/dev/null | grep -c '^msgid ' || true)
  [ "$missing" -le 1 ] || fail "$file and po/quindora.pot differ in $((missing - 1)) messages: run the quindora-po-update target"
  echo "$ll: $stats"
done <"$po/LINGUAS"
[ "$template_ids" -gt 1 ] || fail "po/quindora.pot holds no message"
exit $failed
