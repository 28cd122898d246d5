// The shared FAT-copy reader on a mkfs.fat floppy: 12-bit entries that straddle a sector
// boundary read the same whatever the buffer holds, and an unreadable sector stops the
// reading or reads as zeros, as the caller's policy says. Then the directory-entry
// decoder's order of kinds, where the index and the survey used to decide alone.
#include "fixture.h"
#include "diskio/ondisk.h"
#include "index/direntry.h"
#include "index/fatcopy.h"

namespace {

using namespace itest;

struct loadrun {
    std::vector<uint16_t> v;    // per cluster; 0xBEEF where nothing was handed on
    std::vector<uint32_t> unreadable;
    int goon = 1;
};

int keep(uint32_t n, uint32_t v, void *ctx)
{
    ((loadrun *)ctx)->v[n] = (uint16_t)v;
    return 0;
}

int onbad(uint32_t sector, int, void *ctx)
{
    loadrun &r = *(loadrun *)ctx;
    r.unreadable.push_back(sector);
    noerror();
    return r.goon;
}

struct FatCopy : Index {
    std::vector<uint8_t> buf;
    int load(loadrun &r, uint32_t bufsecs)
    {
        r.v.assign(diskinfo.maxclust + 1u, 0xBEEF);
        buf.assign(bufsecs * diskinfo.secsize, 0x77);
        fatcopy f{12, diskinfo.ressecs, diskinfo.fatsecs, 0, diskinfo.maxclust,
                  buf.data(), bufsecs, onbad, keep, &r};
        return fatload(f);
    }
};

// Entries 341 and 682 begin on the last byte of FAT sectors 1 and 2.
const std::pair<uint16_t, uint16_t> patched[] = {
    {2, 0xFFF}, {340, 0xABC}, {341, 0x123}, {342, 0xFF7}, {682, 0x456}, {683, 0x789}, {2848, 0xFF8},
};

TEST_F(FatCopy, StraddlingEntriesReadTheSameWithAnyBuffer)
{
    std::string img = vxmkfat(vxtempdir(), "f.img", 1474560);
    floppyfat(img, {patched[0], patched[1], patched[2], patched[3], patched[4], patched[5], patched[6]});
    ASSERT_TRUE(logged(img));
    for (uint32_t bufsecs : {1u, 2u, 4u, 9u}) {
        SCOPED_TRACE(bufsecs);
        loadrun r;
        EXPECT_EQ(load(r, bufsecs), 0);
        EXPECT_EQ(r.v[0], 0xFF0);           // the media byte F0 and the filler
        EXPECT_EQ(r.v[1], 0xFFF);
        for (auto [n, v] : patched) EXPECT_EQ(r.v[n], v) << "cluster " << n;
        EXPECT_EQ(r.v[343], 0);
        EXPECT_TRUE(r.unreadable.empty());
    }
}

// FAT sector 2 (disk sector 2) holds bytes 512..1023: entry 341 keeps the half it has
// in sector 1, 342..681 read as free, 682 begins in it and ends in sector 3.
TEST_F(FatCopy, AnUnreadableSectorStopsOrReadsAsZeros)
{
    std::string img = vxmkfat(vxtempdir(), "f.img", 1474560);
    floppyfat(img, {patched[0], patched[1], patched[2], patched[3], patched[4], patched[5], patched[6]});
    ASSERT_TRUE(logged(img, "bad=2"));
    for (uint32_t bufsecs : {1u, 9u}) {
        SCOPED_TRACE(bufsecs);
        loadrun go;
        EXPECT_EQ(load(go, bufsecs), 0);
        EXPECT_EQ(go.unreadable, std::vector<uint32_t>{2});
        EXPECT_EQ(go.v[340], 0xABC);
        EXPECT_EQ(go.v[341], 0x123 & 0x00F);
        EXPECT_EQ(go.v[342], 0);
        EXPECT_EQ(go.v[682], 0x456 & 0xF00);
        EXPECT_EQ(go.v[683], 0x789);
        EXPECT_EQ(go.v[2848], 0xFF8);

        loadrun stop;
        stop.goon = 0;
        EXPECT_EQ(load(stop, bufsecs), -1);
        EXPECT_EQ(stop.unreadable, std::vector<uint32_t>{2});
        // a buffer of one sector has handed on what sector 1 holds; a whole one nothing
        EXPECT_EQ(stop.v[340], bufsecs == 1 ? 0xABC : 0xBEEF);
        EXPECT_EQ(stop.v[341], 0xBEEF);
    }
}

struct entrycase {
    const char *what;
    uint8_t first, attr;
    int kind, deleted;
};

const entrycase entrycases[] = {
    {"end of the directory", 0x00, 0x0F, DK_END, 0},
    {"a long-name piece named like a dot", '.', 0x0F, DK_LONGNAME, 0},
    {"a long-name piece with a high bit", 'A', 0x8F, DK_LONGNAME, 0},
    {"dot with the volume bit", '.', 0x18, DK_DOT, 0},
    {"label with the directory bit", 'L', 0x18, DK_LABEL, 0},
    {"deleted label", 0xE5, 0x08, DK_LABEL, 1},
    {"deleted directory", 0xE5, 0x10, DK_DIR, 1},
    {"hidden system file", 'F', 0x06, DK_FILE, 0},
};

TEST(DirEntry, KindsInOrder)
{
    for (const entrycase &c : entrycases) {
        SCOPED_TRACE(c.what);
        uint8_t e[DE_LEN];
        memcpy(e, "XNAME   EXT", 11);
        e[DE_NAME] = c.first;
        e[DE_ATTR] = c.attr;
        direntry d;
        decodeentry(e, &d);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.deleted, c.deleted);
    }
}

TEST(DirEntry, FieldsOfAFile)
{
    uint8_t e[DE_LEN] = {};
    memcpy(e, "README  TXT", 11);
    e[DE_ATTR] = 0x21;
    const uint8_t tail[] = {0x12, 0x34, 0x56, 0x78, 0xCD, 0xAB, 0x04, 0x03, 0x02, 0x01};
    memcpy(e + DE_TIME, tail, sizeof tail);
    e[DE_CLUSTHI] = 0x99;               // not read: no FAT32
    direntry d;
    decodeentry(e, &d);
    EXPECT_STREQ(d.text, "README.TXT");
    EXPECT_EQ(memcmp(d.ext, "TXT", 3), 0);
    EXPECT_EQ(d.attr, 0x21);
    EXPECT_EQ(d.time, 0x3412);
    EXPECT_EQ(d.date, 0x7856);
    EXPECT_EQ(d.start, 0xABCDu);
    EXPECT_EQ(d.size, 0x01020304u);
}

} // namespace
