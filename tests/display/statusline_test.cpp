// The status line on drive models set by hand.
#include "capture.h"

namespace {

struct statuscase {
    const char *what;
    uint16_t ressecs, nfats;
    uint32_t sector;
    int radix, logical, ioerror;
    const char *text;
};

// 512-byte sectors, FATs of 9 sectors, 224 root entries (14 sectors), 2880 sectors,
// 18 sectors a track, 2 heads; two sectors a cluster where a cluster place matters.
const statuscase statuscases[] = {
    // what                   res fats sector radix logical bad  text
    {"boot",                  1, 2, 0,     10, 0, 0, "\nSector 0  BOOT (t0,h0,s1)"},
    {"second FAT",            1, 2, 12,    10, 0, 0, "\nSector 12  FAT 2 3:9 12-BIT (t0,h0,s13)"},
    {"root",                  1, 2, 19,    10, 0, 0, "\nSector 19  ROOT 1:14 (t0,h1,s2)"},
    {"data",                  1, 2, 35,    10, 0, 0, "\nSector 35, Cluster 4:1 (t0,h1,s18)"},
    {"logical on",            1, 2, 35,    10, 1, 0, "\nSector 35, Cluster 4:1"},
    {"boot, one reserved",    1, 2, 0,     10, 1, 0, "\nSector 0  BOOT"},
    {"two reserved: boot",    2, 2, 1,     10, 1, 0, "\nSector 1  BOOT 2:2"},
    {"two reserved: FAT 1",   2, 2, 2,     10, 1, 0, "\nSector 2  FAT 1 1:9 12-BIT"},
    {"two reserved: FAT 2",   2, 2, 19,    10, 1, 0, "\nSector 19  FAT 2 9:9 12-BIT"},
    {"one FAT: root follows", 1, 1, 10,    10, 1, 0, "\nSector 10  ROOT 1:14"},
    {"one FAT: root end",     1, 1, 23,    10, 1, 0, "\nSector 23  ROOT 14:14"},
    {"bad read",              1, 2, 35,    10, 0, 1, "\nSector 35, Cluster 4:1 (t0,h1,s18) <BAD>"},
    {"bad in system area",    1, 2, 3,     10, 1, 1, "\nSector 3  FAT 1 3:9 12-BIT <BAD>"},
    {"last sector",           1, 2, 2879,  10, 0, 0, "\nSector 2879, Cluster 2848:1 (t79,h1,s18)"},
};

class statusline_ : public displaytest {};

TEST_F(statusline_, PiecesByRegion)
{
    for (const statuscase &c : statuscases) {
        setdrive(512, 1, c.ressecs, c.nfats, 224, 2880, 9);
        setvalue("radix", c.radix);
        setvalue("logical", c.logical);
        ioerror = c.ioerror;
        gosector(c.sector);
        clear();
        statusline();
        EXPECT_EQ(out(), c.text) << c.what;
    }
}

TEST_F(statusline_, ClusterNumbersFollowTheRadix)
{
    // Two sectors a cluster: sector 33 + 24*2 + 1 is the second sector of cluster 26.
    setdrive(512, 2, 1, 2, 224, 2880, 9);
    setvalue("radix", 16);
    gosector(33 + 24 * 2 + 1);
    statusline();
    EXPECT_EQ(out(), "\nSector 82, Cluster 1a:2");
    clear();
    gosector(12);               // the system area stays decimal
    statusline();
    EXPECT_EQ(out(), "\nSector 12  FAT 2 3:9 12-BIT");
}

TEST_F(statusline_, SixteenBitFats)
{
    setdrive(512, 4, 4, 2, 512, 100000, 98);
    gosector(4 + 98 + 97);
    statusline();
    EXPECT_EQ(out(), "\nSector 199  FAT 2 98:98 16-BIT");
}

// An index of two records besides the root: a directory and a file in it.
class owner : public displaytest {
protected:
    filerec recs[3] = {{"\\", 1, 0}, {"DOS", 1, 0}, {"COMMAND.COM", 0, 1}};
    int32_t map[2849] = {};
    void SetUp() override
    {
        displaytest::SetUp();
        setfloppy();
        map[2] = 1;             // the directory
        map[3] = 2;             // the file's first cluster
        map[2848] = 2;          // and the last cluster of the drive
        map[5] = -2;            // bad
        map[6] = -1;            // end of a lost chain
        map[7] = 3;             // beyond nfiles - 1
        filetab = recs;
        clustmap = map;
        nfiles = 3;
        indexbuilt = 1;
        setvalue("files", 1);
    }
    void TearDown() override
    {
        filetab = nullptr;
        clustmap = nullptr;
        indexbuilt = 0;
        nfiles = 1;
    }
};

TEST_F(owner, NamesTheOwnerOfDataClusters)
{
    gosector(33);
    statusline();
    EXPECT_EQ(out(), "\nSector 33, Cluster 2:1 \\DOS <DIR>");
    clear();
    gosector(2879);
    statusline();
    EXPECT_EQ(out(), "\nSector 2879, Cluster 2848:1 \\DOS\\COMMAND.COM");
}

TEST_F(owner, NoOwnerForFreeBadLostOrOutOfRange)
{
    for (uint32_t s : {0u, 19u, 33u + 2, 33u + 3, 33u + 4, 33u + 5}) {
        clear();
        gosector(s);
        statusline();
        EXPECT_EQ(out().find(" \\"), std::string::npos) << s << ": " << out();
        EXPECT_EQ(out().find("<DIR>"), std::string::npos) << s;
    }
}

TEST_F(owner, NothingWhileFilesIsOffOrNoRecord)
{
    gosector(33);
    setvalue("files", 0);
    statusline();
    EXPECT_EQ(out(), "\nSector 33, Cluster 2:1");
    setvalue("files", 1);
    nfiles = 1;
    clear();
    statusline();
    EXPECT_EQ(out(), "\nSector 33, Cluster 2:1");
}

}  // namespace
