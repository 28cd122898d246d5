// Movement commands in whole sessions: each row is a key script on an image and the
// sector the session ends on (the last status line), with texts that must or must not
// appear.
#include "support/images.h"
#include "support/session.h"

#include <cstdlib>

namespace {

// A 1.44 MB floppy: 2880 sectors, 18 a track, 2 heads, root 19..32, clusters 2..2848.
std::string floppy(const std::string &dir) { return vxmkfat(dir, "a.img", 1474560); }
// A FAT16 partition: 32768 sectors, 32 a track, 4 heads, 32 hidden sectors (so sector 0
// is track 0, head 1), root at 68, 255 the last track.
std::string fat16(const std::string &dir)
{
    return vxmkfat(dir, "c.img", 16 << 20, "-F 16 -g 4/32 -h 32");
}

enum imgkind { FLOPPY, TINY, FAT16 };

const std::string &shared(imgkind k)
{
    vximage plan;                   // FLOPPY: the 1.44 MB floppy
    if (k == TINY) {                // 100 sectors on one head, 20 a track: root at 3, data 4..99
        plan.bytes = 51200;
        plan.mkfs = "-F 12 -g 1/20 -r 16";
    } else if (k == FAT16) {        // as fat16() makes it
        plan.bytes = 16 << 20;
        plan.mkfs = "-F 16 -g 4/32 -h 32";
    }
    return vxsharedimage(plan);
}

struct moverow {
    const char *what;
    imgkind img;
    const char *keys;
    long sector;            // where the session ends
    const char *has;        // text that must appear, or null
    const char *hasnot;     // text that must not appear, or null
    const char *ini = "";   // more VORBIX.INI lines
    const char *opt = nullptr;  // a VORBIX option
};

const moverow moverows[] = {
    // what                           image   keys                          sector has / has not
    {"b at sector 0 wraps to the end", FLOPPY, "<C-s>0<Enter>b", 2879, " back sector", nullptr},
    {"n at the end wraps to 0", FLOPPY, "En", 0, " next sector", nullptr},
    {"- 30 from 10 of 100 sectors", TINY, "<C-s>10<Enter>-30<Enter>", 80, " move back ", nullptr},
    {"+ 0 does nothing", FLOPPY, "+0<Enter>", 19, " move ahead ", nullptr},
    {"^S with the sector count is refused", FLOPPY, "<C-s>2880", 19,
     "Sector out of bounds (oh oh...)", nullptr},
    {"a refused ^S leaves the sector on show good", FLOPPY, "<C-s>2880<C-j>", 19,
     "Sector out of bounds (oh oh...)", "<BAD>"},
    {"^S above the count is refused silently", FLOPPY, "<C-s>2881", 19, nullptr,
     "Sector out of bounds"},
    {"S 1 does nothing", FLOPPY, "S1<Enter>", 19, " cluster ", nullptr},
    {"S with the highest cluster", FLOPPY, "S2848", 2879, nullptr, nullptr},
    {"B from cluster 2 wraps to the last", FLOPPY, "<C-s>33<Enter>B", 2879, " back cluster",
     nullptr},
    {"N from the system area goes to cluster 2", FLOPPY, "<C-s>3<Enter>N", 33, nullptr, nullptr},
    {"PgDn on the last track goes to track 0", FLOPPY, "<C-s>2866<PgDn>", 22,
     " next track", nullptr},
    {"PgUp on track 0 goes to the last track", FLOPPY, "<PgUp>", 2863, " back track", nullptr},
    {"h goes to the next head, wrapping", FLOPPY, "h", 1, " next head", nullptr},
    {"h on a one-head drive writes nothing", TINY, "h", 3, nullptr, " next head"},
    {"H goes to the root", FLOPPY, "EH", 19, " root", nullptr},
    {"Home without a home sector goes to the root", FLOPPY, "E<Home>", 19, " home", nullptr},
    {"s and Enter alone does nothing", FLOPPY, "s<Enter>", 19, "*s track", nullptr},
    {"s f goes to the first FAT sector", FLOPPY, "sf", 1, nullptr, nullptr},
    {"s b goes to the boot sector", FLOPPY, "sb", 0, nullptr, nullptr},
    {"s with three values", FLOPPY, "s5,3,1", 200, " track 5 sector 3 head 1", nullptr},
    {"s keeps an empty field", FLOPPY, "s2<Space><Space>0", 73, nullptr, nullptr},
    {"s with values off the drive keeps them", FLOPPY, "s90,192", 19, nullptr, nullptr},
    {"s Esc abandons", FLOPPY, "s5,3<Esc>", 19, nullptr, nullptr},
    {"^Q twice comes back", FLOPPY, "n<C-q><C-q>", 20, " go back", nullptr},
    {"a tag jump leaves what ^Q returns to", FLOPPY, "t1nE1y<C-q>", 20, " goto sector 19? Yes",
     nullptr},
    {"a tag that is not set does nothing", FLOPPY, "n5", 20, nullptr, " goto sector"},
    {"T with no tags", FLOPPY, "T", 19, "T no tagged sectors", nullptr},
    {"T lists the tags that are set", FLOPPY, "t1nt3T", 20, "T tagged sector list 1:19 3:20",
     nullptr},
    {"t 0 clears all after its question", FLOPPY, "t1t0yT", 19, " clear all? Yes",
     "tagged sector list"},
    {"t 0 answered no keeps them", FLOPPY, "t1t0nT", 19, " tagged sector list 1:19", nullptr},
    // FAT16 with 32 hidden sectors: 100 is (t1,h0,s5)
    {"PgUp before the drive clamps to sector 0", FAT16, "<C-s>100<Enter><PgUp>", 0, nullptr,
     nullptr},
    {"h on four heads", FAT16, "<C-s>100<Enter>h", 132, " (t1,h1,s5)", nullptr},
    {"PgDn on the last of 256 tracks", FAT16, "<C-s>32677<PgDn>", 37, " (t0,h2,s6)",
     nullptr},
    {"s on four heads", FAT16, "s10,7,3", 1350, " (t10,h3,s7)", nullptr},
    {"E on FAT16", FAT16, "E", 32767, nullptr, nullptr},
    {"Home goes to the sector of /s", FLOPPY, "E<Home>", 100, " home", nullptr, "", "/s100"},
    // radix 16: the entries read hex digits, tags are listed in upper-case hex
    {"^S in hex", FLOPPY, "<C-s>b3f", 2879, " sector b3f", nullptr, "radix=16\n"},
    {"^S in hex with the sector count", FLOPPY, "<C-s>b40", 19,
     "Sector out of bounds (oh oh...)", nullptr, "radix=16\n"},
    {"S in hex", FLOPPY, "Sb20", 2879, " cluster b20", nullptr, "radix=16\n"},
    {"+ in hex", FLOPPY, "+10<Enter>", 35, nullptr, nullptr, "radix=16\n"},
    {"- in hex wraps", FLOPPY, "-14<Enter>", 2879, nullptr, nullptr, "radix=16\n"},
    {"s in hex", FLOPPY, "sa,1,1", 378, " (t10,h1,s1)", nullptr, "radix=16\n"},
    {"s b first is the boot sector even in hex", FLOPPY, "sb", 0, nullptr, nullptr,
     "radix=16\n"},
    {"s with a hex b after a digit", FLOPPY, "s1b,1,0", 972, " (t27,h0,s1)", nullptr,
     "radix=16\n"},
    {"tags in hex", FLOPPY, "t1<C-s>1a<Enter>t2T1y", 19,
     "T tagged sector list 1:13 2:1A", nullptr, "radix=16\n"},
};

TEST(moves, table)
{
    // The rows only read: one image of each kind serves them all.
    for (auto &row : moverows) {
        SCOPED_TRACE(row.what);
        std::string img = shared(row.img);
        vxsession s;
        s.args = {img};
        if (row.opt)
            s.args.push_back(row.opt);
        s.keys = row.keys;
        // The physical address in the status line shows where track and head moves land.
        s.ini = std::string("signon off\nlogical off\n") + row.ini;
        vxresult r = vxrun(s);
        EXPECT_EQ(r.code, 4) << r.err;
        EXPECT_EQ(vxlastsector(r.log), row.sector) << r.log;
        if (row.has) {
            EXPECT_TRUE(loghas(r.log, row.has));
        }
        if (row.hasnot) {
            EXPECT_FALSE(loghas(r.log, row.hasnot));
        }
    }
}

// With "display" off the fields of 's' are set off by commas instead of labels.
TEST(moves, setpositionquiet)
{
    std::string dir = vxtempdir();
    vxsession s;
    s.args = {floppy(dir)};
    s.keys = "s5,3,1";
    s.ini = "signon off\ndisplay off\n";
    vxresult r = vxrun(s);
    EXPECT_EQ(vxlastsector(r.log), 200);
    EXPECT_TRUE(loghas(r.log, "*s5,3,1"));
    EXPECT_FALSE(loghas(r.log, " track "));
}

// A tag set on a larger drive lies past the end of a floppy: the jump is refused like
// any move out of the drive, and the position stays.
TEST(moves, tagpastdriveend)
{
    std::string dir = vxtempdir();
    vxsession s;
    s.args = {floppy(dir), fat16(dir)};
    s.keys = "lcy<C-s>5000<Enter>t1lay1y<C-j>";
    s.ini = "signon off\n";
    vxresult r = vxrun(s);
    EXPECT_EQ(r.code, 4) << r.err;
    EXPECT_TRUE(loghas(r.log, " goto sector 5000? Yes"));
    EXPECT_TRUE(loghas(r.log, "Sector out of bounds (oh oh...)"));
    EXPECT_EQ(vxlastsector(r.log), 19);
    EXPECT_FALSE(loghas(r.log, "<BAD>"));
}

} // namespace
