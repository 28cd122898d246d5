#!/usr/bin/env bash
# The manual page against the program: every host option and drive option --help lists
# is an entry of the page and every entry of the page is one --help lists, every option
# the usage (/?) lists has an entry, and man reads the page without a warning.
# usage: manpage_test.sh VORBIX PAGE
set -euo pipefail
vorbix=$(realpath "$1") page=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0

# man's own warnings (a bad macro, a line that cannot be set) are the page's faults.
LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
  man --warnings -E UTF-8 -l -Tutf8 -Z "$page" >/dev/null 2>"$tmp/warnings" || true
if [ -s "$tmp/warnings" ]; then
  echo "man warns about the page:"; cat "$tmp/warnings"; fail=1
fi

groff -man -Tascii -P-cbou "$page" >"$tmp/page" 2>/dev/null
"$vorbix" --help >"$tmp/help"
(cd "$tmp" && "$vorbix" --headless --no-folder --screen-log - '/?' >"$tmp/usage")

# The entries (.TP tags) of one section of the page, as the page shows them: the tags
# alone, each set on a line of its own by groff itself.
awk '/^\.TH/ || /^\.SH/ { print; next } tag { print; print ".br"; tag = 0 } /^\.TP/ { tag = 1 }' \
  "$page" | groff -man -Tascii -P-cbou 2>/dev/null >"$tmp/tags"
entries() {
  awk -v s="$1" '$0 == s { on = 1; next } /^[A-Z]/ { on = 0 } on && NF' "$tmp/tags" | sed 's/^ *//'
}
# Two sorted lists must be equal; what only one side has is named.
same() {
  local what=$1 a=$2 b=$3
  if ! diff <(sort -u "$a") <(sort -u "$b") >"$tmp/diff"; then
    echo "$what: '<' only in --help, '>' only in the page:"; cat "$tmp/diff"; fail=1
  fi
}

# Host options: the --words of --help, the first word of each HOST OPTIONS entry.
grep -o -- '--[a-z][a-z-]*' "$tmp/help" >"$tmp/help.host"
entries 'HOST OPTIONS' | grep -o -- '^--[a-z][a-z-]*' >"$tmp/page.host"
same "host options" "$tmp/help.host" "$tmp/page.host"

# Drive options: the lines of --help indented under --drive, split at " | ".
awk '/^  --drive/ { on = 1; next } /^  --/ { on = 0 } on && /^      [a-z]/' "$tmp/help" |
  sed 's/^ *//; s/  .*//; s/ | /\n/g' | sed 's/[=[].*//' >"$tmp/help.drive"
entries 'DRIVE OPTIONS' | sed 's/[ =[].*//' >"$tmp/page.drive"
same "drive options" "$tmp/help.drive" "$tmp/page.drive"

# VORBIX options: the forms of the usage line, each in an entry of VORBIX OPTIONS.
line=$(grep -m1 '^VORBIX \[' "$tmp/usage")
letters=$(sed -n 's/.*\[-|+\([a-zA-Z]*\)\].*/\1/p' <<<"$line")
[ -n "$letters" ] || { echo "no -|+ letters in the usage line: $line"; fail=1; }
entries 'VORBIX OPTIONS' >"$tmp/page.vorbix"
for ((i = 0; i < ${#letters}; i++)); do
  c=${letters:i:1}
  grep -qx -- "-$c, +$c.*" "$tmp/page.vorbix" || { echo "VORBIX option -$c/+$c has no entry"; fail=1; }
done
for form in $(grep -o '\[/[^]{]*' <<<"$line" | tr -d '['); do
  grep -q -- "^$form" "$tmp/page.vorbix" || { echo "VORBIX option $form has no entry"; fail=1; }
done
grep -q '\[d:\]' <<<"$line" && ! grep -qx 'd:.*' "$tmp/page.vorbix" &&
  { echo "VORBIX option d: has no entry"; fail=1; }

exit $fail
