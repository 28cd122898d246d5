// The FAT readers on images made by mkfs.fat with a few FAT entries patched: the value
// encoding, the chain count, the refused values, the bounds of the reads, the errors.
#include "fixture.h"

namespace {

using namespace itest;

enum kind { FLOPPY, FAT16, FAT32 };

struct entry { uint32_t n, v; };

struct fatcase {
    const char *what;
    kind img;
    std::vector<entry> raw;         // FAT values written into the first FAT
    uint32_t fatsecs, maxclust;     // passed to the reader; 0: the drive's own
    const char *bad;                // mount option: sectors that fail, or ""
    int chains;                     // the result
    std::vector<std::pair<uint32_t, int32_t>> map;   // clustmap entries afterwards
    const char *message;            // pending error text, or null
    const char *detail;
};

// The FAT16 image: 16 MiB, 4 reserved sectors, FATs of 64 sectors; 256 entries a sector.
const fatcase fatcases[] = {
    {"fresh floppy", FLOPPY, {}, 0, 0, "", 0, {{2, 0}, {2848, 0}}, nullptr, nullptr},
    {"bad and end marks", FLOPPY, {{2, 0xFF7}, {3, 0xFF8}, {4, 0xFFF}, {5, 6}, {6, 0xFFF}},
     0, 0, "", 3, {{2, -2}, {3, -1}, {4, -1}, {5, 6}, {6, -1}}, nullptr, nullptr},
    {"a reserved 1 ends a chain", FLOPPY, {{7, 1}}, 0, 0, "", 1, {{7, -1}}, nullptr, nullptr},
    {"0xFF0 at cluster 100", FLOPPY, {{50, 0xFFF}, {100, 0xFF0}, {101, 0xFFF}}, 0, 0, "", -1,
     {{50, -1}, {101, 0}}, "Bad Cluster No.", "entry: 100 value: ff0"},
    {"a link just past the last cluster", FLOPPY, {{9, 2849}}, 0, 0, "", -1, {},
     "Bad Cluster No.", "entry: 9 value: b21"},
    {"a link to the last cluster", FLOPPY, {{9, 2848}, {2848, 0xFF8}}, 0, 0, "", 1,
     {{9, 2848}, {2848, -1}}, nullptr, nullptr},
    {"FAT12 read fails", FLOPPY, {}, 0, 0, "bad=3", -1, {}, "Data Error (CRC)", nullptr},
    // sectors per FAT beyond what the clusters need: only nine are read (10 would fail)
    {"huge sectors per FAT", FLOPPY, {{2848, 0xFFF}}, 200, 0, "bad=10", 1, {{2848, -1}},
     nullptr, nullptr},
    // one sector holds entries 0..340: the entries it cannot hold stay free
    {"too few sectors per FAT", FLOPPY, {{340, 0xFFF}, {341, 0xFFF}}, 1, 0, "", 1,
     {{340, -1}, {341, 0}}, nullptr, nullptr},
    {"F8 FF FF FF 03 00 FF FF", FAT16, {{2, 3}, {3, 0xFFFF}}, 0, 0, "", 1, {{2, 3}, {3, -1}},
     nullptr, nullptr},
    {"FAT16 marks", FAT16, {{2, 0xFFF7}, {3, 0xFFF8}, {4, 0xFFF6}}, 0, 0, "", -1,
     {{2, -2}, {3, -1}}, "Bad Cluster No.", "entry: 4 value: fff6"},
    // maxclust 300 ends inside the second FAT sector: the third (sector 6) is not read,
    // and entry 301, beyond the map, is not written
    {"maxclust inside a sector", FAT16, {{300, 0xFFFF}, {301, 0xFFFF}}, 0, 300, "bad=6", 1,
     {{300, -1}}, nullptr, nullptr},
    {"FAT16 read fails", FAT16, {}, 0, 0, "bad=5:8", -1, {}, "Sector Not Found", nullptr},
    // The FAT32 image: 64 MiB, 32 reserved sectors, 128 entries a sector. The upper four
    // bits of an entry are not the cluster's: 0xF... links, ends and marks as without them.
    {"FAT32 marks and the upper bits", FAT32,
     {{3, 0x0FFFFFF8}, {4, 0xFFFFFFF7}, {5, 0xA0011170}, {6, 0x1FFFFFFF}, {70000, 0xF0000001}},
     0, 0, "", 4, {{2, -1}, {3, -1}, {4, -2}, {5, 70000}, {6, -1}, {70000, -1}}, nullptr, nullptr},
    {"FAT32 link past the last cluster", FAT32, {{9, 129024}}, 0, 0, "", -1, {},
     "Bad Cluster No.", "entry: 9 value: 1f800"},
    // maxclust 300 ends in the third FAT sector: the fourth (sector 35) is not read, and
    // entry 301 is not written
    {"FAT32 maxclust inside a sector", FAT32, {{300, 0x0FFFFFFF}, {301, 0x0FFFFFFF}}, 0, 300, "bad=35",
     2, {{300, -1}}, nullptr, nullptr},
    // the run of sectors fails and is read again one at a time: the error is sector 40's
    {"FAT32 read fails", FAT32, {}, 0, 0, "bad=40:8", -1, {}, "Sector Not Found", nullptr},
};

struct Fat : Index {
    std::vector<int32_t> guard;     // the map, with room for guard words after it

    std::string image(kind k)
    {
        std::string d = vxtempdir();
        return k == FLOPPY ? vxmkfat(d, "f.img", 1474560)
               : k == FAT16 ? vxmkfat(d, "h.img", 16 << 20, "-F 16 -R 4")
                            : vxmkfat(d, "w.img", 64 << 20, "-F 32");
    }
    void patch(const std::string &img, kind k, const std::vector<entry> &raw)
    {
        std::string boot = vxreadfile(img).substr(0, 512);
        uint32_t fat = dtest::le16(boot, 14) * 512u, size = dtest::le16(boot, 22) * 512u;
        if (k == FAT32) size = dtest::le32(boot, 36) * 512u;
        std::string f = readbytes(img, fat, size);
        for (const entry &e : raw) {
            if (k == FLOPPY) put12(f, (uint16_t)e.n, (uint16_t)e.v);
            else if (k == FAT32) f.replace(4u * e.n, 4, le(e.v, 4));
            else f.replace(2u * e.n, 2, le(e.v, 2));
        }
        vxpatch(img, fat, f);
    }
    // clustmap for m + 1 entries, then eight guard words the reader must not touch.
    void mapfor(uint32_t m)
    {
        guard.assign(m + 1u + 8, 0);
        for (size_t i = m + 1u; i < guard.size(); i++) guard[i] = 0x5A5A;
        clustmap = guard.data();
    }
    void TearDown() override
    {
        if (clustmap == guard.data()) clustmap = nullptr;
        Index::TearDown();
    }
};

TEST_F(Fat, ReadersTable)
{
    for (const fatcase &c : fatcases) {
        SCOPED_TRACE(c.what);
        clean();
        std::string img = image(c.img);
        patch(img, c.img, c.raw);
        ASSERT_TRUE(logged(img, c.bad));
        uint32_t m = c.maxclust ? c.maxclust : diskinfo.maxclust;
        uint32_t s = c.fatsecs ? c.fatsecs : diskinfo.fatsecs;
        mapfor(m);
        int r = c.img == FLOPPY ? getfat12((uint16_t)s, (uint16_t)m)
                : c.img == FAT16 ? getfat16((uint16_t)s, (uint16_t)m) : getfat32(s, m);
        EXPECT_EQ(r, c.chains);
        for (auto [n, v] : c.map) EXPECT_EQ(clustmap[n], v) << "cluster " << n;
        EXPECT_EQ(clustmap[0], 0);
        EXPECT_EQ(clustmap[1], 0);
        for (size_t i = m + 1u; i < guard.size(); i++) EXPECT_EQ(guard[i], 0x5A5A) << i;
        if (c.message) {
            EXPECT_STREQ(lasterr.message, c.message);
            // a refused value is the reader's own error; a failed read stays diskio's
            EXPECT_STREQ(lasterr.label, c.detail ? "files" : "diskio");
            EXPECT_STREQ(lasterr.detail, c.detail ? c.detail : "");
        } else {
            EXPECT_EQ(lasterr.code, -1) << lasterr.message;
        }
        clustmap = nullptr;
    }
}

TEST_F(Fat, ErrorsCarryTheReadersNames)
{
    std::string img = image(FLOPPY);
    patch(img, FLOPPY, {{100, 0xFF0}});
    ASSERT_TRUE(logged(img));
    mapfor(diskinfo.maxclust);
    EXPECT_EQ(getfat12(diskinfo.fatsecs, diskinfo.maxclust), -1);
    out.clear();
    showerr(1);
    EXPECT_EQ(out, "files:getfat12 Bad Cluster No. entry: 100 value: ff0");
}

TEST_F(Fat, FreeClustersOfAFreshFloppy)
{
    std::string img = image(FLOPPY);
    ASSERT_EQ(build(img), 1);
    EXPECT_EQ(filecap, 2);
    EXPECT_EQ(freeclusters(), 2847);
    setvalue("files", 0);           // DOS's own count
    EXPECT_EQ(freeclusters(), 2847);
}

// With the far heap used up, the buffers cannot be had: "Not Enough Memory" with the
// size asked for.
TEST_F(Fat, NoMemoryForTheBuffer)
{
    for (kind k : {FLOPPY, FAT16, FAT32}) {
        clean();
        std::string img = image(k);
        ASSERT_TRUE(logged(img));
        mapfor(diskinfo.maxclust);
        std::vector<void *> held;
        for (uint16_t size : {60000, 4096, 256, 16})
            while (void *p = heap_alloc(size)) held.push_back(p);
        int r = k == FLOPPY ? getfat12((uint16_t)diskinfo.fatsecs, (uint16_t)diskinfo.maxclust)
                : k == FAT16 ? getfat16((uint16_t)diskinfo.fatsecs, (uint16_t)diskinfo.maxclust)
                             : getfat32(diskinfo.fatsecs, diskinfo.maxclust);
        for (void *p : held) heap_free(p);
        EXPECT_EQ(r, -1);
        EXPECT_STREQ(lasterr.message, "Not Enough Memory");
        EXPECT_STREQ(lasterr.name, k == FLOPPY ? "getfat12" : k == FAT16 ? "getfat16" : "getfat32");
        EXPECT_STREQ(lasterr.detail, k == FLOPPY ? "4608" : k == FAT16 ? "512" : "32768");
        clustmap = nullptr;
    }
}

} // namespace
