#!/usr/bin/env bash
# cmake --install into a fresh prefix: the program in bin/ runs from there, the manual
# page in share/man/man1/ is one man finds and reads.
# usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail=0
[ -x "$prefix/bin/vorbix" ] || { echo "no bin/vorbix"; fail=1; }
[ -f "$prefix/share/man/man1/vorbix.1.gz" ] || { echo "no share/man/man1/vorbix.1.gz"; fail=1; }
[ $fail -eq 0 ] || { (cd "$prefix" && find . | sort); exit 1; }

[[ $("$prefix/bin/vorbix" --version) == "VORBIX "* ]] || { echo "the installed program does not run"; fail=1; }
# man finds the page by name through the prefix's man directory and shows its synopsis.
shown=$(MANPATH="$prefix/share/man" MANWIDTH=80 man vorbix 2>&1)
grep -q 'vorbix \[HOST OPTIONS\]' <<<"$shown" ||
  { echo "man vorbix does not show the installed page"; fail=1; }
exit $fail
