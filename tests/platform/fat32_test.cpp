// What the driver keeps on FAT32 that FAT12/16 has not: the top four bits of an entry,
// the active FAT when mirroring is off, FSInfo's free count and hint.
#include "dosfixture.h"
#include "platform/dos.h"
#include "platform/dos/files.h"
#include "support/images.h"

#include <gtest/gtest.h>
#include <string>

namespace {

std::string mt(const std::string &cmd) { return "MTOOLS_SKIP_CHECK=1 " + cmd; }

uint32_t le32(const std::string &b, size_t at = 0) {
    return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
std::string bytes32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }

// 64 MB, 512-byte sectors and clusters: 32 reserved sectors, two FATs of 1009 sectors,
// FSInfo in sector 1, 129022 clusters.
constexpr uint32_t RES = 32, FATSECS = 1009, CLUSTERS = 129022, FSINFO = 512;

struct Fat32 : cleandos {
    std::string img;
    void SetUp() override {
        cleandos::SetUp();
        img = mkfat(dir, "f.img", 64u << 20, "-F 32");
        ASSERT_FALSE(img.empty());
        ASSERT_EQ(le32(readbytes(img, 0x24, 4)), FATSECS);
    }
    uint64_t entryat(int copy, uint32_t c) { return (RES + copy * FATSECS) * 512ull + c * 4; }
    uint32_t entry(int copy, uint32_t c) { return le32(readbytes(img, entryat(copy, c), 4)); }
    void setentry(int copy, uint32_t c, uint32_t v) { vxpatch(img, entryat(copy, c), bytes32(v)); }
    // A file of n bytes written through DOS on A:, and the image let go.
    void write(const char *name, uint16_t n) {
        ASSERT_EQ(drive_mount('A', img.c_str(), "", err, sizeof err), 0) << err;
        std::string data = vxpattern(n, 7);
        int h;
        uint16_t done;
        ASSERT_EQ(dos_create(name, 0, &h), 0);
        ASSERT_EQ(dos_write(h, data.data(), n, &done), 0);
        ASSERT_EQ(dos_close(h), 0);
        dos_reset();
        EXPECT_TRUE(runout(mt("mtype -i " + img + " ::" + name)) == data);
    }
    int first(const char *name) {
        std::string s = runout(mt("mshowfat -i " + img + " ::" + name));
        size_t lt = s.find('<');
        return lt == std::string::npos ? -1 : atoi(s.c_str() + lt + 1);
    }
};

// Entries whose top four bits are set keep them through an allocation and a free.
TEST_F(Fat32, TopFourBitsOfAnEntryAreKept) {
    for (int copy = 0; copy < 2; copy++)
        for (uint32_t c = 3; c < 40; c++) setentry(copy, c, 0xF0000000);   // free, top bits set
    write("F.BIN", 3 * 512);
    int c = first("F.BIN");
    ASSERT_GE(c, 3);
    for (int copy = 0; copy < 2; copy++) {
        SCOPED_TRACE(copy);
        EXPECT_EQ(entry(copy, c), 0xF0000000u | (c + 1));
        EXPECT_EQ(entry(copy, c + 1), 0xF0000000u | (c + 2));
        EXPECT_EQ(entry(copy, c + 2), 0xFFFFFFFFu);
    }
    ASSERT_EQ(drive_mount('A', img.c_str(), "", err, sizeof err), 0) << err;
    ASSERT_EQ(dos_delete("A:\\F.BIN"), 0);
    dos_reset();
    for (uint32_t k = 0; k < 3; k++) EXPECT_EQ(entry(1, c + k), 0xF0000000u);
}

// Mirroring off (the active-FAT flags): the active copy is the FAT, read and written
// alone; the other copy may hold anything.
TEST_F(Fat32, MirroringOffUsesTheActiveCopyAlone) {
    vxwritefile(dir + "/a", vxpattern(5000, 3));
    ASSERT_EQ(run(mt("mcopy -i " + img + " " + dir + "/a ::A.BIN")), 0);
    int a = first("A.BIN");
    ASSERT_GE(a, 3);
    vxpatch(img, 0x28, std::string{char(0x81), 0});     // copy 1 active, no mirroring
    for (uint32_t c = 3; c < 100; c++) setentry(0, c, 0x0FFFFFF7);   // copy 0: bad clusters
    std::string copy0 = readbytes(img, RES * 512, FATSECS * 512);
    ASSERT_EQ(drive_mount('A', img.c_str(), "", err, sizeof err), 0) << err;
    int h;
    uint16_t n;
    char buf[6000];
    ASSERT_EQ(dos_open("A:\\A.BIN", OPEN_READ, &h), 0);
    ASSERT_EQ(dos_read(h, buf, sizeof buf, &n), 0);
    EXPECT_EQ(std::string(buf, n), vxpattern(5000, 3));
    dos_close(h);
    ASSERT_EQ(dos_create("A:\\B.BIN", 0, &h), 0);
    ASSERT_EQ(dos_write(h, buf, 1500, &n), 0);
    ASSERT_EQ(dos_close(h), 0);
    dos_reset();
    EXPECT_TRUE(readbytes(img, RES * 512, FATSECS * 512) == copy0);
    int b = first("B.BIN");
    ASSERT_GE(b, 3);
    EXPECT_EQ(entry(1, b), uint32_t(b + 1));
    EXPECT_EQ(entry(1, b + 2), 0x0FFFFFFFu);
}

// FSInfo's free count follows the clusters a write takes while it can be trusted, and
// is marked unknown once it cannot; a record without its signatures is left alone; the
// allocator starts at its hint, and the hint moves past what was taken.
TEST_F(Fat32, FsinfoFreeCountAndHint) {
    const uint32_t unknown = 0xFFFFFFFF, fresh = CLUSTERS - 1;   // the root takes one
    // name, the record's lead signature, free count and hint before; free count after,
    // the file's first cluster (0: any), the hint after (0: past the file)
    struct row { const char *name; uint32_t lead, free, hint, freeafter; int first; uint32_t hintafter; };
    const row rows[] = {
        {"as formatted", 0x41615252, fresh, 2, fresh - 3, 0, 0},
        {"count past the clusters", 0x41615252, CLUSTERS + 5, 2, unknown, 0, 0},
        {"count unknown", 0x41615252, unknown, 2, unknown, 0, 0},
        {"hint in the middle", 0x41615252, fresh, 1000, fresh - 3, 1000, 1003},
        {"hint off the disk", 0x41615252, fresh, CLUSTERS + 7, fresh - 3, 3, 6},
        {"no signature", 0x12345678, 77, 2, 77, 0, 2},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        dos_reset();
        img = mkfat(dir, "f.img", 64u << 20, "-F 32");
        vxpatch(img, FSINFO, bytes32(r.lead));
        vxpatch(img, FSINFO + 488, bytes32(r.free) + bytes32(r.hint));
        std::string before = readbytes(img, FSINFO, 512);
        write("F.BIN", 3 * 512);
        int c = first("F.BIN");
        if (r.first) {
            EXPECT_EQ(c, r.first);
        }
        std::string after = readbytes(img, FSINFO, 512);
        EXPECT_EQ(le32(after, 488), r.freeafter);
        EXPECT_EQ(le32(after, 492), r.hintafter ? r.hintafter : uint32_t(c + 3));
        if (r.lead != 0x41615252) {
            EXPECT_TRUE(after == before);
        }
        EXPECT_EQ(after.substr(0, 488), before.substr(0, 488));   // signatures untouched
    }
}

}  // namespace
