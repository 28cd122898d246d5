#!/usr/bin/env bash
# The README's tour and recovery, as a user would follow them: the keys of their tables
# typed in one session started as the README starts it, every text the tables quote seen
# on the screen in that order, and the README's own cmp of the recovered file passing.
# usage: readme_test.sh VORBIX README
set -euo pipefail
vorbix=$(realpath "$1") readme=$2
# Under /tmp itself, as the README has it, whatever TMPDIR says: its paths are typed at
# prompts that take 64 characters.
tmp=$(mktemp -d -p /tmp)
trap 'rm -rf "$tmp"' EXIT
fail=0

# The sections between two headings.
section() { awk -v h="## $1" '$0 == h { on = 1; next } /^## / { on = 0 } on' "$readme"; }
section 'A tour of the demo disk' >"$tmp/tour"
section 'Recovering the deleted file' >"$tmp/recovery"

# The program's arguments from the tour's start command.
start=$(grep -m1 '^    \./run\.sh' "$tmp/tour") || { echo "the tour has no ./run.sh line"; exit 1; }
read -r -a args <<<"${start#*./run.sh}"

# The table rows (| step | keys | what you see |) of both sections, in order: the keys
# are the code in the second column, the texts to see the code in the third.
cat "$tmp/tour" "$tmp/recovery" | grep '^| ' | grep -v '^| step |' >"$tmp/rows"
[ -s "$tmp/rows" ] || { echo "no table rows with keys"; exit 1; }
keys="" ; : >"$tmp/see"
while IFS='|' read -r _ _ k s _; do
  keys+=$(grep -o '`[^`]*`' <<<"$k" | tr -d '`' | tr -d '\n')
  grep -o '`[^`]*`' <<<"$s" | tr -d '`' >>"$tmp/see" || true
done <"$tmp/rows"
# The README's host paths go into this test's own directory.
keys=${keys//\/tmp\//$tmp\/}

mkdir -p "$tmp/work" "$tmp/config"
# The journals the sessions keep go into this test's own directory.
export XDG_STATE_HOME="$tmp/state"
(cd "$tmp/work" && XDG_CONFIG_HOME="$tmp/config" timeout 60 \
  "$vorbix" --headless --keys "$keys" --screen-log "$tmp/log" "${args[@]}") \
  || { echo "the session ended with $? (keys: $keys)"; fail=1; }

# Every quoted text on the screen, each after the one before it.
rest=$(cat "$tmp/log")
while IFS= read -r see; do
  if [[ $rest == *"$see"* ]]; then
    rest=${rest#*"$see"}
  else
    echo "not seen (in this order): $see"; fail=1
  fi
done <"$tmp/see"

# The recovery's shell commands, as the README gives them.
grep '^    ' "$tmp/recovery" | sed 's/^    //' | sed "s|/tmp/|$tmp/|g" >"$tmp/check.sh"
[ -s "$tmp/check.sh" ] || { echo "the recovery has no shell commands"; fail=1; }
out=$(cd "$tmp" && bash -e "$tmp/check.sh" 2>&1) || true
[ "$out" = recovered ] || { echo "the README's check says: $out"; fail=1; }

[ $fail -eq 0 ] || { echo "--- screen log:"; cat "$tmp/log"; }
exit $fail
