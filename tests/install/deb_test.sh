#!/usr/bin/env bash
# The Debian package: CPack makes it, it depends on the ncurses run-time library, lintian
# finds no error in it, and (as root, with apt) `apt-get install ./vorbix_*.deb` puts the
# program on the PATH and its page in man, and removing it leaves nothing behind. The
# machine is never left with the package installed. Exit 77: skipped, with the reason.
# usage: deb_test.sh BUILD_DIR
set -euo pipefail
build=$(realpath "$1")
skip() { echo "skipped: $*"; exit 77; }
command -v dpkg-deb >/dev/null || skip "no dpkg-deb: not a Debian system"
command -v dpkg-shlibdeps >/dev/null || skip "no dpkg-shlibdeps (dpkg-dev) to find the dependencies"

tmp=$(mktemp -d)
installed=0
cleanup() {
  # a failure half-way must not leave the package on the machine
  if [ $installed -eq 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -o DPkg::Lock::Timeout=120 vorbix >/dev/null 2>&1 || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT

(cd "$build" && cpack -G DEB -B "$tmp" >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log"; exit 1; }
debs=("$tmp"/vorbix_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "no single vorbix_*.deb:"; ls "$tmp"; exit 1; }
deb=${debs[0]}
fail=0

# What the package holds and what it needs.
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||' | grep -v '^$' | sort >"$tmp/contents"
for f in /usr/bin/vorbix /usr/share/man/man1/vorbix.1.gz /usr/share/doc/vorbix/copyright; do
  grep -qx "$f" "$tmp/contents" || { echo "the package lacks $f"; fail=1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
grep -Eq '(^|, )libncursesw?6( |,|$)' <<<"$depends" || { echo "Depends has no ncurses run-time: $depends"; fail=1; }
grep -q 'asan\|ubsan' <<<"$depends" && { echo "Depends names a sanitizer: $depends"; fail=1; }
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -q 'qemu-utils' <<<"$recommends" || { echo "Recommends lacks qemu-utils (containers): $recommends"; fail=1; }
for lib in libnbd0 libewf2 libdsk4; do   # loaded when a container needs them
  grep -q "$lib" <<<"$recommends" || { echo "Recommends lacks $lib (containers, loaded when needed): $recommends"; fail=1; }
done
grep -Eq 'qemu|libnbd|libewf|libdsk' <<<"$depends" && { echo "Depends names what containers alone need: $depends"; fail=1; }

if command -v lintian >/dev/null; then
  # errors fail the test; warnings are shown
  lintian --tag-display-limit 0 "$deb" >"$tmp/lintian" 2>&1 || true
  grep -q '^E: ' "$tmp/lintian" && { echo "lintian finds errors:"; cat "$tmp/lintian"; fail=1; }
  [ -s "$tmp/lintian" ] && { echo "lintian says:"; cat "$tmp/lintian"; }
else
  echo "lintian is not installed: the package is not checked by it"; fail=1
fi
[ $fail -eq 0 ] || exit 1

[ "$(id -u)" -eq 0 ] || skip "not root: the package is built and checked, not installed"
command -v apt-get >/dev/null || skip "no apt-get: the package is built and checked, not installed"

# One install at a time on this machine: worktrees may run their tests side by side.
exec 9>/run/lock/vorbix-deb-test.lock
flock -w 600 9 || { echo "the install lock stays taken"; exit 1; }
dpkg-query -W -f '${Status}' vorbix 2>/dev/null | grep -q 'installed' &&
  skip "a vorbix package is installed already; it is left alone"

# Everything of that name on the machine, the package manager's own records included.
snapshot() { find /usr /etc /var/lib/dpkg/info -name '*vorbix*' 2>/dev/null | sort; }
snapshot >"$tmp/before"
installed=1
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  -o DPkg::Lock::Timeout=120 "$deb" >"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log"; exit 1; }

[ "$(command -v vorbix)" = /usr/bin/vorbix ] || { echo "vorbix is not on the PATH"; fail=1; }
[[ $(vorbix --version) == "VORBIX "* ]] || { echo "the installed vorbix does not run"; fail=1; }
if grep -qs '^path-exclude.*/usr/share/man' /etc/dpkg/dpkg.cfg.d/*; then
  echo "dpkg is set to leave manual pages out here: the installed page is not looked for"
elif [ "$(man -w vorbix 2>/dev/null)" != /usr/share/man/man1/vorbix.1.gz ]; then
  echo "man does not find the installed page"; fail=1
fi

DEBIAN_FRONTEND=noninteractive apt-get purge -y -o DPkg::Lock::Timeout=120 vorbix \
  >"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log"; exit 1; }
installed=0
dpkg-query -W -f '${Status}' vorbix 2>/dev/null | grep -q 'installed' &&
  { echo "dpkg still lists the package"; fail=1; }
snapshot >"$tmp/after"
diff "$tmp/before" "$tmp/after" >/dev/null || { echo "left behind:"; diff "$tmp/before" "$tmp/after"; fail=1; }
while read -r f; do
  [ -e "$f" ] && [ ! -d "$f" ] && { echo "left behind: $f"; fail=1; }
done <"$tmp/contents"
[ -e /usr/share/doc/vorbix ] && { echo "left behind: /usr/share/doc/vorbix"; fail=1; }
exit $fail
