// The demo disk's contents: a label, files in the root and two levels of directories,
// a fragmented file, a deleted file whose data is still there, and a text to search.
#include "platform/demo/demodisk.h"
#include "platform/fatfs/fatbuild.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Builds a small FAT floppy image in memory from fixed texts and generated data. demo_build
// formats the image, then adds directories and files through one volume state, v, and one result
// code, rc: after the first failure the remaining build steps are skipped. The last files get
// explicit cluster lists, which create the fragmentation and the deleted file. The readme
// describes names and placement set in demo_build, so the two must change together.
const char readme[] =
    "VORBIX demo disk\r\n"
    "================\r\n"
    "\r\n"
    "This 1.44 MB floppy was built in memory when VORBIX started without a disk\r\n"
    "image. Nothing you change here reaches a real disk: edits and writes live in\r\n"
    "memory and are gone when the program ends.\r\n"
    "\r\n"
    "Things to look at:\r\n"
    "  README.TXT        this file\r\n"
    "  FRAGMENT.TXT      a file whose clusters are not in one run\r\n"
    "  HELLO.TXT         a small file placed between the pieces of FRAGMENT.TXT\r\n"
    "  TREASURE.TXT      a text worth searching (try finding \"buried\")\r\n"
    "  DOCS\\GUIDE.TXT    a file in a subdirectory\r\n"
    "  DOCS\\LETTERS\\     a directory one level further down\r\n"
    "  DATA\\NUMBERS.BIN  every byte value from 00 to FF, eight times\r\n"
    "\r\n"
    "A deleted file, OLDPLAN.TXT, still has its data in two free clusters of the\r\n"
    "data area, in the gap inside FRAGMENT.TXT. Its directory entry begins with\r\n"
    "the byte E5 in the root directory.\r\n";

// The readme suggests searching for "buried", which occurs here twice.
const char treasure[] =
    "Notes from the expedition, day 12\r\n"
    "\r\n"
    "We followed the river north until the path turned to sand. The old map\r\n"
    "shows three stones in a row and a dead tree beyond them. The chest is\r\n"
    "buried ten paces east of the middle stone, under a flat slab of slate.\r\n"
    "\r\n"
    "Marker words for a search: VORBIX-FIND-ME and buried treasure.\r\n";

const char guide[] =
    "Guide to the demo disk\r\n"
    "\r\n"
    "Log drive A:, step through the sectors with n and p, look at the boot record,\r\n"
    "the two FATs and the root directory, then follow FRAGMENT.TXT from cluster to\r\n"
    "cluster and see where it jumps.\r\n";

const char letter1[] =
    "Dear reader,\r\n\r\nthis letter lives two directories below the root.\r\n\r\nRegards,\r\nV.\r\n";
const char letter2[] =
    "Dear reader,\r\n\r\nthis is the second letter, in the same directory as the first.\r\n";
const char hello[] = "Hello from the middle of FRAGMENT.TXT.\r\n";
const char oldplan[] =
    "Old plan (deleted): move the chest to the cave behind the waterfall.\r\n"
    "This text is still in the data area after the file was deleted.\r\n";

// Each line is 58 bytes, since %02d keeps the number two digits wide up to 40. The 40 lines make
// 2320 bytes, which take five 512-byte clusters, enough to reach the third piece.
std::string fragment() {
    std::string s;
    for (int i = 1; i <= 40; i++) {
        char line[72];
        snprintf(line, sizeof line, "FRAGMENT.TXT line %02d: the quick brown fox jumps over it.\r\n", i);
        s += line;
    }
    return s;
}

}  // namespace

int demo_build(std::vector<uint8_t> &img) {
    fatlayout l;                  // the standard 1.44 MB layout
    fbvol v;
    // A constant date, not the clock's, so the file times don't change from run to run.
    fbtime t = fb_time(1994, 5, 31, 12, 0, 0);
    int rc = fb_format(img, l, demo_oem, demo_label, 0x19940531u, &v);
    // Captures rc by reference and does nothing once it is nonzero. The length comes from strlen,
    // so a text ends at its first zero byte; binary data needs a direct call with its size.
    auto text = [&](const char *path, const char *s, const uint32_t *cl = nullptr) {
        if (!rc) rc = fb_writefile(v, path, s, (uint32_t)std::strlen(s), t, cl);
    };
    text("README.TXT", readme);
    if (!rc) rc = fb_mkdir(v, "DOCS", t);
    text("DOCS\\GUIDE.TXT", guide);
    if (!rc) rc = fb_mkdir(v, "DOCS\\LETTERS", t);
    text("DOCS\\LETTERS\\LETTER1.TXT", letter1);
    text("DOCS\\LETTERS\\LETTER2.TXT", letter2);
    if (!rc) rc = fb_mkdir(v, "DATA", t);
    uint8_t numbers[2048];
    // The cast keeps the low eight bits: 255 gives FF and 256 starts again at 00.
    for (int i = 0; i < 2048; i++) numbers[i] = (uint8_t)i;
    if (!rc) rc = fb_writefile(v, "DATA\\NUMBERS.BIN", numbers, sizeof numbers, t);
    text("TREASURE.TXT", treasure);

    // FRAGMENT.TXT in three pieces, OLDPLAN.TXT and HELLO.TXT in its gaps.
    uint32_t b = v.nextfree;
    // With b = 100 the pieces start at 100, 104 and 107; OLDPLAN.TXT is given 102 and 103,
    // HELLO.TXT 106. The three lists must not overlap.
    const uint32_t frag[] = {b, b + 1, b + 4, b + 5, b + 7, b + 8};
    const uint32_t old[] = {b + 2, b + 3};
    const uint32_t hi[] = {b + 6};
    std::string f = fragment();                   // 2400 bytes: five clusters
    text("OLDPLAN.TXT", oldplan, old);
    text("HELLO.TXT", hello, hi);
    if (!rc) rc = fb_writefile(v, "FRAGMENT.TXT", f.data(), (uint32_t)f.size(), t, frag);
    // Deleted after the last write, so no file added here can reuse its directory entry or
    // clusters.
    if (!rc) rc = fb_delete(v, "OLDPLAN.TXT");
    // One past b + 8, the highest cluster listed above.
    v.nextfree = b + 9;
    return rc ? 1 : 0;
}
