// The boot record display, the drive statistics and directory entries.
#include "capture.h"
#include "fileio/filebuf.h"
#include "platform/version.h"
#include <cstring>
#include "bootgolden.h"

namespace {

// Boot sector bytes that a test patches before handing them to showboot. GoogleTest builds a new
// fixture for each test, so boot starts all zero there, but changes made within one test stay
// until overwritten.
class records : public displaytest {
protected:
    uint8_t boot[512] = {};
    // Fills the first 36 bytes with the layout of a 1.44 MB floppy and leaves the other 476 alone.
    // Numbers are stored low byte first: 00 02 at offset 11 is 512 bytes a sector, and 40 0B at
    // offset 19 is 2880 sectors.
    void floppyboot()
    {
        const uint8_t head[36] = {
            0xEB, 0x3C, 0x90, 'm', 'k', 'f', 's', '.', 'f', 'a', 't',
            0x00, 0x02, 0x01, 0x01, 0x00, 0x02, 0xE0, 0x00, 0x40, 0x0B, 0xF0,
            0x09, 0x00, 0x12, 0x00, 0x02, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
        memcpy(boot, head, sizeof head);
    }
};

TEST_F(records, BootRecordOfAFloppy)
{
    floppyboot();
    showboot(boot);
    EXPECT_EQ(out(), floppybootshown);
}

// The first three bytes of a boot sector and the exact jump line they must give, trailing blank
// included.
struct jumpcase {
    uint8_t b0, b1, b2;
    const char *line;
};
// The opcode picks the form. After E9 the next two bytes are shown as two separate words, so 2A 01
// gives 002A:0001. After EB the single byte is widened with zeros, so FE gives 00FE.
const jumpcase jumpcases[] = {
    // bytes            jump line
    {0xE9, 0x2A, 0x01, "JMP 002A:0001"},
    {0xEA, 0x00, 0x7C, "JMP other "},
    {0xFF, 0xFF, 0xFF, "JMP other "},
    {0x00, 0x00, 0x00, "unknown"},
    {0xEB, 0xFE, 0x90, "JMP SHORT 00FE"},
};

TEST_F(records, JumpLine)
{
    for (const jumpcase &c : jumpcases) {
        boot[0] = c.b0;
        boot[1] = c.b1;
        boot[2] = c.b2;
        clear();
        showboot(boot);
        // The jump line is the second captured line, hence index 1.
        EXPECT_EQ(lines(out())[1], c.line);
    }
}

TEST_F(records, LogicalSectorsAndHiddenWordsOfAPartition)
{
    floppyboot();
    // A zero 16-bit sector count sends the reader to the 32-bit count at offset 32, so both fields
    // must appear in the output.
    boot[19] = boot[20] = 0;
    // Two little-endian 32-bit numbers. The hidden count 0001003F is displayed as two words, low
    // 003F first and then 0001; A0 86 01 00 is displayed whole as 000186A0, which is 100000
    // sectors.
    const uint8_t tail[8] = {0x3F, 0x00, 0x01, 0x00, 0xA0, 0x86, 0x01, 0x00};
    memcpy(boot + 28, tail, sizeof tail);
    showboot(boot);
    std::string s = out();
    EXPECT_NE(s.find("\nnumber of sectors in logical image:  0000\n"), std::string::npos);
    EXPECT_NE(s.find("\nnumber of hidden sectors:            003F\n"), std::string::npos);
    EXPECT_NE(s.find("\nhigh order number of hidden sectors: 0001\n"), std::string::npos);
    EXPECT_NE(s.find("\nnumber of logical sectors:           000186A0\n"), std::string::npos);
}

TEST_F(records, StatisticsOfAFloppy)
{
    setfloppy();
    strcpy(diskinfo.oemname, "mkfs.fat");
    // An empty volume name must come out as a question mark filled up to eleven characters.
    diskinfo.volume[0] = 0;
    filebufmax = 65024;
    ndrives = 3;
    showstats("A:\\SUB", filebufmax);
    // The derived figures follow from the geometry: 2880 sectors of 512 bytes make 1474560, the
    // root starts at 1 + 2 * 9 = 19, and 2880 / (18 * 2) gives 80 tracks, 0 to 79. The directory
    // line drops the drive letter.
    std::string expect = std::string("\n") +
        "\n Serial No:" + vx_version + "\t  Drive Size: 1474560\t  Root Sector: 19"
        "\n Buffer Size: 65024\t  Sectors: 0-2879\t  Data Sector: 32"
        "\n DOS Version: 6.22\t  Sector Size: 512\t  Reserved Sectors: 1"
        "\n Number of Drives: 3\t  Clusters: 2-2848\t  Hidden Sectors: 0"
        "\n Current Drive: A:\t  Cluster Size: 512\t  Tracks: 0-79"
        "\n Media: mkfs.fat\t  Sectors/Cluster: 1\t  Heads: 0-1"
        "\n Volume: ?          \t  Number FATs: 2\t  Sectors: 1-18"
        "\n Serial ID:\t\t  Sectors/FAT: 9\t  Sector Size: 512"
        "\n Current Dir: \\SUB";
    EXPECT_EQ(out(), expect);
}

TEST_F(records, VolumeIsCutOrFilledToElevenCharacters)
{
    setfloppy();
    // Twelve letters, one more than the column takes, so the L must vanish. The copy needs 13
    // bytes of room with its terminator.
    strcpy(diskinfo.volume, "ABCDEFGHIJKL");
    showstats("A:\\", filebufmax);
    EXPECT_NE(out().find("\n Volume: ABCDEFGHIJK\t"), std::string::npos);
    clear();
    strcpy(diskinfo.volume, "?");       // as logging leaves it
    showstats("A:\\", filebufmax);
    EXPECT_NE(out().find("\n Volume: ?          \t"), std::string::npos);
    EXPECT_NE(out().find("\n Current Dir: \\"), std::string::npos);
}

// ---- directory entries -----------------------------------------------------------------

std::string entry(const char *name11, uint8_t attr, int h, int m, int s2, int y, int mo, int d,
                  uint16_t clust, uint32_t size)
{
    // Builds a 32-byte FAT directory entry; bytes 12 to 21 stay zero. name11 must supply eleven
    // bytes, blanks included, and may contain NULs because it is copied by length.
    std::string e(32, '\0');
    memcpy(&e[0], name11, 11);
    e[11] = (char)attr;
    // s2 is the raw five-bit seconds field, counted in units of two seconds. 13, 45, 29 packs to
    // 6DBD, stored as BD 6D.
    uint16_t t = (uint16_t)(h << 11 | m << 5 | s2);
    // The year has seven bits counted from 1980, so 2107 (127) is the largest that fits.
    uint16_t dt = (uint16_t)((y - 1980) << 9 | mo << 5 | d);
    e[22] = (char)(t & 0xFF); e[23] = (char)(t >> 8);
    e[24] = (char)(dt & 0xFF); e[25] = (char)(dt >> 8);
    e[26] = (char)(clust & 0xFF); e[27] = (char)(clust >> 8);
    for (int i = 0; i < 4; i++) e[28 + i] = (char)(size >> (8 * i));
    return e;
}

// One raw entry, the line direntline must print for it without a newline, and the state it must
// return.
struct entrycase {
    const char *what;
    std::string bytes;
    const char *line;
    int state;
};

TEST_F(records, EntryLines)
{
    // Dot entries return DIRENT_GONE like deleted ones, and their line ends at the cluster with no
    // size. In the control character case the literal is split after \x00, since B, C and D would
    // otherwise be read as further hex digits of the escape.
    const entrycase cases[] = {
        {"file in use", entry("README  TXT", 0x20, 13, 45, 29, 2001, 2, 3, 5, 1234),
         "README  .TXT   ____A   13:45:29   02/03/01         5      1234", DIRENT_USED},
        {"all attribute letters", entry("SYS     COM", 0x27, 0, 0, 0, 1980, 1, 1, 2, 0),
         "SYS     .COM   RHS_A   00:00:00   01/01/80         2         0", DIRENT_USED},
        {"volume label", entry("MYLABEL    ", 0x08, 10, 0, 0, 1999, 12, 31, 0, 0),
         "MYLABEL .       Vol    10:00:00   12/31/99         0         0", DIRENT_USED},
        {"deleted", entry("\xe5LD     TXT", 0x20, 1, 2, 3, 2000, 6, 7, 9, 70000),
         "\xe5LD     .TXT   ____A   01:02:03   06/07/00         9     70000", DIRENT_GONE},
        {"dot entry", entry(".          ", 0x10, 12, 0, 0, 2010, 1, 1, 3, 0),
         ".       .      ___D_   12:00:00   01/01/10         3", DIRENT_GONE},
        {"dotdot entry", entry("..         ", 0x10, 12, 0, 0, 2010, 1, 1, 0, 0),
         "..      .      ___D_   12:00:00   01/01/10         0", DIRENT_GONE},
        {"the last year a date holds", entry("LAST    DAT", 0x20, 23, 59, 29, 2107, 12, 31, 4, 1),
         "LAST    .DAT   ____A   23:59:29   12/31/07         4         1", DIRENT_USED},
        {"bell, BS, FF, tab, NUL in the name",
         entry("A\x07\x08\xff\t\x00" "BCD" "E\x01", 0x00, 0, 0, 0, 1980, 1, 1, 0, 0),
         "A     BC.DE\x01   _____   00:00:00   01/01/80         0         0", DIRENT_USED},
        {"never used", std::string(32, '\0'), " unused", DIRENT_UNUSED},
    };
    for (const entrycase &c : cases) {
        clear();
        EXPECT_EQ(direntline((const uint8_t *)c.bytes.data()), c.state) << c.what;
        EXPECT_EQ(out(), c.line) << c.what;
    }
}

TEST_F(records, EntryColumnsStandUnderTheHeader)
{
    std::string sec = entry("README  TXT", 0x20, 13, 45, 29, 1999, 2, 3, 5, 1234);
    // An all-zero second entry, to show that an unused row is indented like a used one.
    sec += std::string(32, '\0');
    showdir((const uint8_t *)sec.data(), (uint16_t)sec.size());
    auto l = lines(out());
    // Stops the test here on a wrong line count, because the indexing below would run past the
    // end.
    ASSERT_EQ(l.size(), 7u);
    EXPECT_EQ(l[0], "");
    EXPECT_EQ(l[1], "");
    const std::string &h = l[2], &e = l[4];
    EXPECT_EQ(h, "   File           Attr    Time       Date       Cluster      Size");
    EXPECT_EQ(l[3], "");
    EXPECT_EQ(e, "   README  .TXT   ____A   13:45:29   02/03/99         5      1234");
    EXPECT_EQ(l[5], "    unused");
    EXPECT_EQ(l[6], "");
    EXPECT_EQ(h.find("File"), 3u);
    EXPECT_EQ(h.find("Attr"), 18u);
    EXPECT_EQ(e.find("____A"), 18u);
    EXPECT_EQ(h.find("Time"), 26u);
    EXPECT_EQ(e.find("13:45"), 26u);
    EXPECT_EQ(h.find("Date"), 37u);
    EXPECT_EQ(e.find("02/03"), 37u);
    EXPECT_EQ(h.find("Cluster") + 6, 54u);     // over the cluster's last digit
    // The blanks around the 5 keep the search from matching the 5 in 13:45.
    EXPECT_EQ(e.find(" 5 ") + 1, 54u);
    EXPECT_EQ(h.size(), 65u);                  // "Size" ends where the size does
    EXPECT_EQ(e.size(), 65u);
}

}  // namespace
