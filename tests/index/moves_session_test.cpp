// The moves through the file index on a real index: along a file's clusters by number,
// to its ends, to free clusters, and to a file by name.
#include "fixture.h"

namespace {

using namespace itest;

// A floppy (cluster c at sector 31 + c) where FRAG.BIN's chain runs 40 -> 10 -> 70 and
// ONLY.TXT owns nothing but the highest cluster, 2848; every other cluster is free.
std::string moveimage(const std::string &dir)
{
    std::string img = vxmkfat(dir, "m.img", 1474560);
    EXPECT_EQ(vxsh("cd '" + dir + "' && export MTOOLS_SKIP_CHECK=1 && "
                   "head -c 1500 /dev/zero > f && echo -n 1 > one && "
                   "mcopy -i m.img f ::FRAG.BIN && mcopy -i m.img one ::ONLY.TXT"), 0);
    setstart(img, FLOPPYROOT, 40);
    setstart(img, FLOPPYROOT + 32, 2848);
    floppyfat(img, {{2, 0}, {3, 0}, {4, 0}, {5, 0}, {40, 10}, {10, 70}, {70, 0xFFF},
                    {2848, 0xFFF}});
    return img;
}

struct moverow {
    const char *keys;
    long sector;            // where the session ends
    const char *has;        // text that must appear, or null
    const char *hasnot;     // text that must not appear, or null
};

const moverow moverows[] = {
    // keys                               sector  has / has not
    {"<F10>frag.bin<Enter>",              41,   "goto file: frag.bin", nullptr},
    {"<F10>frag.bin<Enter>j",             71,   "j next file's cluster", nullptr},
    {"<F10>frag.bin<Enter>jj",            101,  nullptr, nullptr},
    {"<F10>frag.bin<Enter>jjj",           41,   nullptr, nullptr},     // wraps to the lowest
    {"<F10>frag.bin<Enter>J",             101,  "J back file's cluster", nullptr},
    {"<F10>frag.bin<Enter><C-Right>",     71,   nullptr, nullptr},
    {"<F10>frag.bin<Enter><C-Left>",      101,  nullptr, nullptr},
    {"<F10>frag.bin<Enter><C-End>",       101,  " end file", nullptr},
    {"<F10>frag.bin<Enter><C-End><C-Home>", 41, " home file", nullptr},
    {"<F10>only.txt<Enter>",              2879, nullptr, nullptr},
    {"<F10>only.txt<Enter>jJ",            2879, nullptr, "file's cluster"},
    {"<F10>only.txt<Enter><C-Home>",      2879, " home file", nullptr},
    {"<S-Right>",                         34,   " next free cluster", nullptr},   // 2 skipped
    {"<S-Left>",                          2878, " back free cluster", nullptr},
    {"<F10>frag.bin<Enter><S-Right>",     42,   nullptr, nullptr},
    {"<F10>frag.bin<Enter><S-Left>",      40,   nullptr, nullptr},
    {"<F10>only.txt<Enter><S-Right>",     33,   nullptr, nullptr},     // wraps to 2
    {"<F10>nope.txt<Enter>",              19,   "file: nope.txt not found", nullptr},
    {"<F10><Enter>",                      19,   "goto file:", "not found"},
    {"j<C-Home>",                         19,   nullptr, " home file"},  // the root has no owner
};

TEST(MovesSession, ThroughTheIndex)
{
    std::string dir = vxtempdir(), img = moveimage(dir);
    for (const moverow &m : moverows) {
        vxsession s;
        s.args = {img, "+f"};
        s.keys = m.keys;
        s.ini = "signon off\n";
        vxresult r = vxrun(s);
        EXPECT_EQ(vxlastsector(r.log), m.sector) << m.keys << "\n" << r.log;
        if (m.has) { EXPECT_TRUE(loghas(r.log, m.has)) << m.keys; }
        if (m.hasnot) { EXPECT_FALSE(loghas(r.log, m.hasnot)) << m.keys; }
    }
}

TEST(MovesSession, WithoutAnIndexOrFiles)
{
    std::string dir = vxtempdir(), img = moveimage(dir);
    vxsession s;
    s.args = {img};                         // "files" off: the moves do nothing
    s.keys = "<F10>j<S-Right>";
    s.ini = "signon off\n";
    vxresult r = vxrun(s);
    EXPECT_FALSE(loghas(r.log, "file:"));
    EXPECT_FALSE(loghas(r.log, "free cluster"));
    EXPECT_EQ(vxlastsector(r.log), 19);
    s.args = {vxmkfat(dir, "e.img", 1474560), "+f"};
    s.keys = "<F10>";
    r = vxrun(s);
    EXPECT_TRUE(loghas(r.log, "(00000)* no files\n")) << r.log;
}

} // namespace
