// Paths of the index: the full path of a record (ten levels at most), the cluster of a
// path, and owners numbered beyond 32767.
#include "fixture.h"

namespace {

using namespace itest;

struct Paths : Index {
    std::string img;
    void make(const std::string &setup)
    {
        std::string dir = vxtempdir();
        img = vxmkfat(dir, "p.img", 1474560);
        ASSERT_EQ(vxsh("cd '" + dir + "' && export MTOOLS_SKIP_CHECK=1 I='" + img +
                       "' && echo -n x > x && " + setup), 0);
        ASSERT_EQ(build(img), 1) << lasterr.message;
    }
    uint16_t lowest(const std::string &path)
    {
        uint16_t rec = recordof(path);
        for (uint32_t c = 2; rec && c <= diskinfo.maxclust; c++)
            if (clustmap[c] == (int16_t)rec) return (uint16_t)c;
        return 0;
    }
};

TEST_F(Paths, TenLevelsAtMost)
{
    std::string dirs, d;
    for (int i = 1; i <= 11; i++) dirs += " ::" + (d += (i > 1 ? "/L" : "L") + std::to_string(i));
    make("mmd -i $I" + dirs + " && mcopy -i $I x ::L1/L2/L3/L4/L5/L6/L7/L8/L9/F9 && "
         "mcopy -i $I x ::L1/L2/L3/L4/L5/L6/L7/L8/L9/L10/F10");
    const char *ten = "\\L1\\L2\\L3\\L4\\L5\\L6\\L7\\L8\\L9\\L10";
    std::vector<std::string> all;
    for (uint16_t n = 1; n < nfiles; n++) all.push_back(filepath((uint32_t)n));
    // records in walk order: L1 .. L10, then L10's entries (L11 first), then F9
    std::vector<std::string> want = {"\\L1"};
    for (int i = 2; i <= 10; i++) want.push_back(want.back() + "\\L" + std::to_string(i));
    want.push_back("max lev error");            // L11: an eleventh name
    want.push_back("max lev error");            // F10 in L10
    want.push_back("\\L1\\L2\\L3\\L4\\L5\\L6\\L7\\L8\\L9\\F9");
    EXPECT_EQ(all, want);
    EXPECT_EQ(all[9], ten);
    EXPECT_EQ(filepath(0), std::string(""));
    EXPECT_EQ(filepath((uint32_t)nfiles), std::string(""));
    EXPECT_EQ(filepath(-1), std::string(""));
}

struct findcase {
    const char *path;
    const char *owner;          // the record whose lowest cluster is found, or null
};

// DOS\README.TXT; A holding Y.TXT and B holding X.TXT; FRAG.BIN whose chain runs
// 40 -> 10 -> 70.
const findcase findcases[] = {
    {"", nullptr},
    {"\\", nullptr},
    {"\\\\\\", nullptr},
    {"\\DOS\\README.TXT", "\\DOS\\README.TXT"},
    {"dos\\readme.txt", "\\DOS\\README.TXT"},
    {"\\\\DOS\\\\readme.TXT\\", "\\DOS\\README.TXT"},
    {"A:\\DOS", "\\DOS"},
    {"\\DOS", "\\DOS"},
    {"README.TXT", nullptr},            // not in the root
    {"\\DOS\\README.TXT\\MORE", nullptr},
    {"\\B\\X.TXT", "\\B\\X.TXT"},
    {"\\A\\X.TXT", nullptr},            // X.TXT lies under B, not A
    {"\\NOPE", nullptr},
    {"frag.bin", "\\FRAG.BIN"},         // its lowest cluster, 10
};

TEST_F(Paths, FindPath)
{
    make("mmd -i $I ::DOS ::A ::B && mcopy -i $I x ::DOS/README.TXT && "
         "mcopy -i $I x ::A/Y.TXT && mcopy -i $I x ::B/X.TXT && mcopy -i $I x ::FRAG.BIN");
    // FRAG.BIN moved onto 40 -> 10 -> 70 (the index is built again after the patch)
    freeindex();
    dos_reset();
    setstart(img, FLOPPYROOT + 3 * 32, 40);   // after DOS, A, B
    floppyfat(img, {{8, 0}, {40, 10}, {10, 70}, {70, 0xFFF}});
    ASSERT_EQ(build(img), 1) << lasterr.message;
    EXPECT_EQ(lowest("\\FRAG.BIN"), 10);
    for (const findcase &c : findcases) {
        char buf[80];
        strcpy(buf, c.path);
        EXPECT_EQ(findpath(buf), c.owner ? lowest(c.owner) : 0) << c.path;
    }
}

TEST(EntryName, NameAndExtension)
{
    struct { const char *raw; const char *name; } rows[] = {
        {"README  TXT", "README.TXT"},
        {"COMMAND COM", "COMMAND.COM"},
        {"DOS        ", "DOS"},
        {"A B     C D", "A B.C D"},     // a blank inside is part of the name
        {"MY FILE TXT", "MY FILE.TXT"},
        {"NAME     X ", "NAME. X"},
        {"NAMEFULLEXT", "NAMEFULL.EXT"},
    };
    for (auto r : rows) {
        uint8_t e[32] = {};
        memcpy(e, r.raw, 11);
        char name[13];
        memset(name, 'x', sizeof name);
        entryname(name, e);
        EXPECT_STREQ(name, r.name) << r.raw;
    }
}

// Record numbers run up to 65535: one above 32767 is stored as a negative 16-bit map
// entry and still names its owner.
TEST(BigRecords, OwnerAbove32767)
{
    std::vector<filerec> recs(40000);
    strcpy(recs[0].name, "\\");
    recs[0].isdir = 1;
    strcpy(recs[39000].name, "FAR.TXT");
    std::vector<int32_t> map(2849, 0);
    map[10] = (int16_t)39000;
    map[11] = -1;
    map[12] = -2;
    diskinfo = drivemodel{};
    diskinfo.maxclust = 2848;
    filetab = recs.data();
    clustmap = map.data();
    nfiles = 40000;
    indexbuilt = 1;
    EXPECT_EQ(clustowner(10), 39000);
    EXPECT_EQ(clustowner(11), 0);
    EXPECT_EQ(clustowner(12), 0);
    EXPECT_STREQ(filepath((uint32_t)39000), "\\FAR.TXT");
    char p[] = "far.txt";
    EXPECT_EQ(findpath(p), 10);
    indexreset();
}

} // namespace
