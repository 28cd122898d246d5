#!/usr/bin/env bash
# Makes a dense FAT16 (or FAT32) image for the benchmarks: a tree of directories up to
# six deep, files of mixed sizes spread over them (half with long names), written by
# mtools, then copied with every block allocated.
#
#   bench/mkdense.sh IMAGE MEGABYTES SECTORS_PER_CLUSTER FILES DIRS MEANKB [FATBITS]
#   bench/mkdense.sh /tmp/dense.img 500 16 20000 400 16     # about 500 MB
#   bench/mkdense.sh /tmp/big.img 2047 64 20000 400 56      # 2 GB, 32 KB clusters
#   bench/mkdense.sh /tmp/f32.img 2048 8 20000 400 56 32 text   # 2 GB FAT32, 4 KB clusters
# The files hold zeros, or with "text" words and line ends (for a search to go through).
set -euo pipefail
img=$1 mb=$2 spc=$3 nfiles=$4 ndirs=$5 meankb=$6 fatbits=${7:-16} fill=${8:-zeros}
export MTOOLS_SKIP_CHECK=1
work=$(mktemp -d "${TMPDIR:-/tmp}/mkdense.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The host tree: directory i (1..ndirs) hangs under (i-1)/3, so three at the first
# level, nine at the second, ... 400 directories reach the sixth level.
python3 - "$work/tree" "$nfiles" "$ndirs" "$meankb" "$fill" <<'PY'
import os, sys
root, nfiles, ndirs, meankb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
text = b""
if sys.argv[5] == "text":
    words = b"the of and to in is that for disk sector file directory cluster boot table 1994 42 README.TXT".split()
    s, parts = 12345, []
    while sum(map(len, parts)) < 4 * meankb * 1024 + 4096:
        s = (s * 1103515245 + 12345) & 0x7FFFFFFF
        parts.append(words[(s >> 16) % len(words)] + (b".\r\n" if (s >> 8) % 11 == 0 else b" "))
    text = b"".join(parts)
paths = {0: root}
os.makedirs(root)
for i in range(1, ndirs + 1):
    parent = paths[(i - 1) // 3]
    name = "D%03d" % i if i % 2 else "Directory number %d" % i
    paths[i] = os.path.join(parent, name)
    os.mkdir(paths[i])
seed = 12345
for f in range(nfiles):
    seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
    size = (seed % (2 * meankb * 1024)) + 1
    where = paths[1 + f % ndirs]
    name = "F%05d.DAT" % f if f % 2 else "file %05d with a long name.txt" % f
    with open(os.path.join(where, name), "wb") as h:
        if text:
            at = seed % 4096
            h.write(text[at:at + size])
        else:
            h.truncate(size)
PY

rm -f "$work/img"
truncate -s "${mb}M" "$work/img"
mkfs.fat -F "$fatbits" -s "$spc" -n DENSE "$work/img" >/dev/null
(cd "$work/tree" && mcopy -s -i "$work/img" ./* ::)
cp --sparse=never "$work/img" "$img"
