#!/usr/bin/env bash
# Makes the seed corpora of the fuzz targets in tests/fuzz/corpus/TARGET/.
# The image seeds are disks made by mkfs.fat and filled by mtools (long names, a
# subdirectory two levels deep, a deleted file, a fragmented file, dates before and after
# 2000), cut after their system area and first clusters: the image target fills a disk
# out with zeros to the size its boot record gives, so a few KB of each is enough.
# Run it again only to change the seeds; the committed ones are what the tests use.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$here/corpus"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
export MTOOLS_SKIP_CHECK=1 TZ=UTC

mkdir -p "$out"/{image,keys,ini,savestate,hostargs}

# Some files, with fixed contents and dates.
printf 'VORBIX finds this text.\r\n' >"$tmp/find.txt"
head -c 3000 /dev/zero | tr '\0' 'a' >"$tmp/alpha.dat"
head -c 1500 /dev/zero | tr '\0' 'b' >"$tmp/beta.dat"
head -c 5000 /dev/zero | tr '\0' 'c' >"$tmp/gamma.dat"
touch -d 1994-07-04T12:00:00 "$tmp/find.txt" "$tmp/beta.dat"
touch -d 2021-02-28T23:59:58 "$tmp/alpha.dat" "$tmp/gamma.dat"

# image NAME BYTES CUT MKFSARGS: a formatted, filled disk, cut to its first CUT bytes.
image() {
    local name=$1 bytes=$2 cut=$3 img="$tmp/$1.img"
    shift 3
    truncate -s "$bytes" "$img"
    mkfs.fat -i 1234ABCD -n "FUZZ SEED" "$@" "$img" >/dev/null
    mmd -i "$img" ::/SUB ::/SUB/DEEPER
    mcopy -i "$img" "$tmp/find.txt" "::/A long file name.txt"
    mcopy -i "$img" "$tmp/alpha.dat" ::/ALPHA.DAT
    mcopy -i "$img" "$tmp/beta.dat" ::/SUB/BETA.DAT
    mdel -i "$img" ::/SUB/BETA.DAT
    mcopy -i "$img" "$tmp/gamma.dat" ::/SUB/DEEPER/GAMMA.DAT   # into the freed clusters and on
    mcopy -i "$img" "$tmp/beta.dat" ::/SUB/BETA2.DAT
    head -c "$cut" "$img" >"$out/image/$name"
}
image floppy160 163840 6144
image floppy144 1474560 8192 -f 1 -r 16
image floppy720 737280 8192 -s 2 -r 32
image floppy144-2k 1474560 12288 -S 2048 -r 64
image fixed1m 1048576 6144 -s 4 -r 32
image fat16 2162688 12288 -F 16 -s 1 -f 1 -r 16 -R 1
image fat16-4k 16777216 16384 -F 16 -S 4096 -s 1 -f 1 -r 128 -R 1
head -c 100 "$tmp/floppy160.img" >"$out/image/boot100"

# VORBIX.INI
printf 'write on\nradix 16\nfiles yes\n' >"$out/ini/write"
printf 'Expert\n' >"$out/ini/expert"
printf '; settings\n[vorbix]\ndisplay=off, radix: 2\npartial off\nascii on\nDebug on\nfilter yes\ntranslate on\nmask off\n' >"$out/ini/radix2"
printf 'radix 26\ni/o 1\nsignon 0\n%0150d\nverify no\n' 0 >"$out/ini/longline"

# VORBIX.SAV: the header, then drive (2 bytes), sector (4), ten tags (4 each), the find
# text (63), little-endian, written as text (a LF byte stored as CR LF).
sav() {
    python3 - "$out/savestate/$1" "$2" "$3" "$4" "$5" <<'EOF'
import struct, sys
path, drive, sector, tag, find = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
tags = [0, tag] + [0] * 8
body = struct.pack('<HI10I', drive, sector, *tags) + find.encode().ljust(63, b'\0')
body = body.replace(b'\n', b'\r\n')
open(path, 'wb').write(b'; VORBIX.SAV seed Jan  1 2000\n' + body)
EOF
}
sav floppy 1 19 33 'VORBIX'
sav fixed 3 10 0 '\x55\xAA'
sav beyond 1 99999 0 ''
sav nodrive 4 0 0 'x'

# The host command line: arguments ended by NUL bytes.
args() { local name=$1; shift; printf '%s\0' "$@" >"$out/hostargs/$name"; }
args drive --headless --drive 'A:=a.img,ro,bad=3-5:2' -t
args positional a.img c.img --folder 'D:=dir' /x
args keys --keys-file k.txt --keys 'n<Enter>' --screen-log -
args cd --cd 'A:\' --memory 64 a.img
args fixed '--drive=C:=c.img,fixed,notready' --no-folder +f /sB
args help --help
args rest -- --drive a.img

# Terminal bytes and key notation.
printf '\033[A\033[1;5D\033OP\033[15;2~ab\r\177\033[23~\033Ox' >"$out/keys/sequences"
printf '\303\251\342\224\200\033\033[\033O' >"$out/keys/utf8"
printf '<Enter><C-a><busy>x<lt><S-F10><A-z>q' >"$out/keys/notation"
printf '<Foo>\033[[A\033[1;2C<PgDn' >"$out/keys/broken"
