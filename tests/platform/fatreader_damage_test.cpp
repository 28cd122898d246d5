// Damaged FAT file systems read through DOS: loops, directories that lead back to an
// ancestor, clusters off the disk, a broken boot record and failing sectors all end in a
// DOS error after a bounded amount of work. The damage is done with sector writes, so
// these tests also show that nothing read before a write is used after it.
#include "platform/dos.h"
#include "platform/dos/files.h"
#include "platform/machine.h"
#include "support/images.h"
#include "support/machine.h"
#include "support/session.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string mt(const std::string &cmd) { return "MTOOLS_SKIP_CHECK=1 " + cmd; }

std::vector<int> calls;
int handler(uint16_t, uint16_t code, void *) {
    calls.push_back(code);
    return 3;                                   // fail the call
}

// Each test damages its own image: a chain that will loop, a file, a hole, directories
// to make cycles of, and a directory of 30 empty files (more than one sector of entries).
struct FatDamageTest : vxmachine {
    std::string img;
    // Layout of the 1.44 MB floppy mkfs.fat makes.
    uint32_t fatsec = 1, fatsz = 9, rootsec = 19, datasec = 33;
    void SetUp() override {
        vxmachine::SetUp();
        calls.clear();
        vximage plan;
        plan.files = {{"LOOP.BIN", std::string(3000, 'L')}, {"X.TXT", "one cluster"},
                      {"HOLE.BIN", std::string(3000, 'L')}, {"LOOPDIR/"}, {"A/B/"}, {"Y/"}};
        for (int i = 0; i < 30; i++) {
            char n[24];
            snprintf(n, sizeof n, "LOOPDIR/F%02d.TXT", i);
            plan.files.push_back({n, ""});
        }
        img = vxmkimage(dir, "d.img", plan);
        ASSERT_FALSE(img.empty());
        std::string boot = readbytes(img, 0, 512);
        ASSERT_EQ(uint8_t(boot[13]), 1);        // one sector per cluster
        ASSERT_EQ(drive_mount('A', img.c_str(), "", err, sizeof err), 0) << err;
        dos_setdrive(0);
        dos_setvect24(handler);
    }
    void TearDown() override { dos_setvect24(nullptr); vxmachine::TearDown(); }

    int first(const char *name) {
        std::string s = runout(mt("mshowfat -i " + img + " ::" + name));
        size_t lt = s.find('<');
        return lt == std::string::npos ? -1 : atoi(s.c_str() + lt + 1);
    }
    // Sector writes, as the editor makes them.
    void patch(uint32_t sector, uint32_t off, const std::vector<uint8_t> &bytes) {
        uint8_t buf[512], al;
        ASSERT_EQ(dos_absread(0, 1, uint16_t(sector), buf, &al), 0);
        memcpy(buf + off, bytes.data(), bytes.size());
        ASSERT_EQ(dos_abswrite(0, 1, uint16_t(sector), buf, &al), 0);
    }
    // FAT12 entry c of both copies.
    void setfat(uint32_t c, uint16_t v) {
        for (uint32_t copy = 0; copy < 2; copy++) {
            uint32_t off = c + c / 2;
            uint8_t buf[1024], al;
            uint16_t s = uint16_t(fatsec + copy * fatsz + off / 512);
            ASSERT_EQ(dos_absread(0, 2, s, buf, &al), 0);
            uint32_t o = off % 512;
            uint16_t w = uint16_t(buf[o] | buf[o + 1] << 8);
            w = (c & 1) ? uint16_t((w & 0x000F) | v << 4) : uint16_t((w & 0xF000) | (v & 0xFFF));
            buf[o] = uint8_t(w);
            buf[o + 1] = uint8_t(w >> 8);
            ASSERT_EQ(dos_abswrite(0, 2, s, buf, &al), 0);
        }
    }
    // Start cluster of the entry in slot 'slot' of the directory at cluster dirclus.
    void setstart(uint32_t dirclus, uint32_t slot, uint16_t c) {
        uint32_t sec = (dirclus ? datasec + dirclus - 2 : rootsec) + slot / 16;
        patch(sec, (slot % 16) * 32 + 26, {uint8_t(c), uint8_t(c >> 8)});
    }
    // Reads the whole file; the error that ended it (0 at a clean end).
    int readall(const char *path, std::string *got) {
        int h;
        if (int e = dos_open(path, OPEN_READ, &h)) return e;
        uint8_t buf[700];
        uint16_t n;
        int e;
        while ((e = dos_read(h, buf, sizeof buf, &n)) == 0 && n) got->append((char *)buf, n);
        dos_close(h);
        return e;
    }
    std::string listing(const char *pattern, int *end) {
        uint8_t dta[DTA_LEN];
        dos_setdta(dta);
        std::string out;
        int rc;
        for (rc = dos_findfirst(pattern, 0x16); rc == 0; rc = dos_findnext()) {
            out += (char *)dta + DTA_NAME;
            out += ' ';
        }
        *end = rc;
        dos_setdta(nullptr);
        return out;
    }
};

// Sectors one damaged call may read: the boot record, a FAT sector per step and the
// sectors of the clusters it passes, all bounded by the size of this small disk.
const uint64_t BOUND = 200;

TEST_F(FatDamageTest, FileChainThatLoops) {
    int c = first("LOOP.BIN");
    ASSERT_GT(c, 1);
    std::string before;
    ASSERT_EQ(readall("LOOP.BIN", &before), 0);
    ASSERT_EQ(before, std::string(3000, 'L'));
    setfat(uint32_t(c + 2), uint16_t(c));       // the third cluster leads back to the first
    uint64_t r0 = fatreader_reads();
    std::string got;
    EXPECT_EQ(readall("LOOP.BIN", &got), 13);
    EXPECT_LT(fatreader_reads() - r0, BOUND);
    EXPECT_LE(got.size(), 3u * 512);            // only what the sound part of the chain holds
    doserror e;
    dos_exterror(&e);
    EXPECT_EQ(e.code, 13);
    EXPECT_TRUE(calls.empty());                 // damage is no device error
}

TEST_F(FatDamageTest, ChainsThatLeaveTheDiskOrEndTooSoon) {
    struct row { const char *what; int cluster; uint16_t value; int rc; };
    int h = first("HOLE.BIN");
    const row rows[] = {
        {"past the last cluster", h + 1, 0xFF0, 13},
        {"into a free cluster", h + 1, 0x000, 13},
        {"into a bad cluster", h + 1, 0xFF7, 13},
        {"end before the size", h + 1, 0xFFF, 13},
        {"sound again", h + 1, uint16_t(h + 2), 0},
    };
    for (const row &r : rows) {
        setfat(uint32_t(r.cluster), r.value);
        uint64_t r0 = fatreader_reads();
        std::string got;
        EXPECT_EQ(readall("HOLE.BIN", &got), r.rc) << r.what;
        EXPECT_LT(fatreader_reads() - r0, BOUND) << r.what;
    }
    // A start cluster out of range: the file opens, its data cannot be read.
    setstart(0, 1, 0xFF0);                      // X.TXT is the second root entry
    std::string got;
    EXPECT_EQ(readall("X.TXT", &got), 13);
    setstart(0, 1, 1);
    EXPECT_EQ(readall("X.TXT", &got), 13);
}

TEST_F(FatDamageTest, DirectoryChainThatLoops) {
    int c = first("LOOPDIR");
    ASSERT_GT(c, 1);
    int end;
    std::string all = listing("LOOPDIR\\*.*", &end);
    EXPECT_EQ(end, DOSERR_NOMORE);
    EXPECT_NE(all.find("F29.TXT"), std::string::npos);
    setfat(uint32_t(c), uint16_t(c));           // its first cluster leads to itself
    uint64_t r0 = fatreader_reads();
    std::string part = listing("LOOPDIR\\*.*", &end);
    EXPECT_EQ(end, DOSERR_NOMORE);
    EXPECT_LT(fatreader_reads() - r0, BOUND * 4);   // every find next walks the directory again
    EXPECT_NE(part.find("F13.TXT"), std::string::npos);
    EXPECT_EQ(part.find("F29.TXT"), std::string::npos);
    r0 = fatreader_reads();
    uint16_t a;
    EXPECT_EQ(dos_getattr("LOOPDIR\\F29.TXT", &a), DOSERR_NOFILE);
    EXPECT_EQ(dos_getattr("LOOPDIR\\F13.TXT", &a), 0);
    EXPECT_LT(fatreader_reads() - r0, BOUND);
}

TEST_F(FatDamageTest, DirectoryThatLeadsToItsParentOrNowhere) {
    int a = first("A");
    ASSERT_GT(a, 1);
    setstart(uint32_t(a), 2, uint16_t(a));      // A\B (after . and ..) is now A itself
    int end;
    EXPECT_EQ(listing("A\\B\\*.*", &end), listing("A\\*.*", &end));
    EXPECT_EQ(dos_chdir("A\\B\\B\\B\\B\\B\\B\\B\\B"), 0);
    char cwd[64];
    ASSERT_EQ(dos_getcwd(0, cwd), 0);
    EXPECT_STREQ(cwd, "A\\B\\B\\B\\B\\B\\B\\B\\B");
    int rc = 0, steps = 0;
    uint64_t most = 0;
    for (; steps < 100; steps++) {
        uint64_t r0 = fatreader_reads();
        rc = dos_chdir("B");
        most = std::max(most, fatreader_reads() - r0);
        if (rc) break;
    }
    EXPECT_EQ(rc, DOSERR_NOPATH);               // the current directory is full at last
    EXPECT_LT(steps, 32);
    EXPECT_LT(most, BOUND);
    dos_chdir("\\");
    // A directory whose start cluster is off the disk, or 0, cannot be entered.
    setstart(0, 5, 0xFF0);                      // LOOP.BIN X.TXT HOLE.BIN LOOPDIR A Y
    EXPECT_EQ(dos_chdir("Y"), DOSERR_NOPATH);
    EXPECT_EQ(listing("Y\\*.*", &end), "");
    EXPECT_EQ(end, DOSERR_NOPATH);
    setstart(0, 5, 0);
    EXPECT_EQ(dos_chdir("Y"), DOSERR_NOPATH);
    EXPECT_TRUE(calls.empty());
}

TEST_F(FatDamageTest, BrokenBootRecordAndFailingSectors) {
    // A boot record with no sector size: every file call fails, nothing hangs.
    uint8_t boot[512], al;
    ASSERT_EQ(dos_absread(0, 1, 0, boot, &al), 0);
    patch(0, 11, {0, 0});
    int h;
    uint8_t dta[DTA_LEN];
    dos_setdta(dta);
    EXPECT_EQ(dos_open("X.TXT", OPEN_READ, &h), 26);
    EXPECT_EQ(dos_findfirst("*.*", 0x16), 26);
    EXPECT_EQ(dos_chdir("A"), 26);
    patch(0, 0, std::vector<uint8_t>(boot, boot + 512));
    EXPECT_EQ(dos_findfirst("*.*", 0x16), 0);
    dos_setdta(nullptr);
    dos_reset();
    files_reset();
    // A failing data sector: the handler hears of it, the call fails with 19 + code.
    int x = first("X.TXT");
    std::string opt = "bad=" + std::to_string(datasec + x - 2);
    ASSERT_EQ(drive_mount('A', img.c_str(), opt.c_str(), err, sizeof err), 0) << err;
    dos_setdrive(0);
    dos_setvect24(handler);
    calls.clear();
    ASSERT_EQ(dos_open("X.TXT", OPEN_READ, &h), 0);
    uint8_t buf[64];
    uint16_t n;
    EXPECT_EQ(dos_read(h, buf, sizeof buf, &n), 23);
    EXPECT_EQ(n, 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], 4);
    doserror e;
    dos_exterror(&e);
    EXPECT_EQ(e.code, 23);
    dos_close(h);
}

} // namespace

namespace {

TEST_F(FatDamageTest, SectorWritesAreSeenByTheNextCall) {
    int x = first("X.TXT");
    int h;
    ASSERT_EQ(dos_open("X.TXT", OPEN_READ, &h), 0);
    uint8_t buf[32];
    uint16_t n;
    ASSERT_EQ(dos_read(h, buf, 3, &n), 0);
    EXPECT_EQ(std::string((char *)buf, n), "one");
    patch(datasec + x - 2, 0, {'N', 'E', 'W', '!'});         // the editor writes the data
    uint32_t pos;
    ASSERT_EQ(dos_seek(h, SEEK_FROMSTART, 0, &pos), 0);
    ASSERT_EQ(dos_read(h, buf, 4, &n), 0);
    EXPECT_EQ(std::string((char *)buf, n), "NEW!");
    dos_close(h);
    // ... and the directory entry: a new size and a new name show at the next search.
    patch(rootsec, 32 + 28, {5, 0, 0, 0});
    patch(rootsec, 32, {'Z'});
    uint8_t dta[DTA_LEN];
    dos_setdta(dta);
    ASSERT_EQ(dos_findfirst("Z.TXT", 0), 0);
    EXPECT_EQ(dta[DTA_SIZE], 5);
    EXPECT_EQ(dos_findfirst("X.TXT", 0), DOSERR_NOMORE);
    dos_setdta(nullptr);
}

} // namespace

namespace {

// A file's chain taken for a directory holds more slots than the search state's 16-bit
// slot number can count: the search ends there instead of starting over for ever.
TEST(FatDamageBig, SearchOfAHugeDirectoryEnds) {
    dos_reset();
    vximage plan;
    plan.bytes = 20ull << 20;
    plan.mkfs = "-F 16 -s 8";
    plan.files = {{"BIG.DAT", std::string(3u << 20, 'A')}};   // 98304 slots of "AAAAAAAA.AAA"
    std::string img = vxmkimage(vxtempdir(), "big.img", plan);
    ASSERT_FALSE(img.empty());
    std::string boot = readbytes(img, 0, 512);
    uint32_t res = uint8_t(boot[14]) | uint8_t(boot[15]) << 8;
    uint32_t fatsz = uint8_t(boot[22]) | uint8_t(boot[23]) << 8;
    uint64_t root = uint64_t(res + 2 * fatsz) * 512;
    std::string rootsec = readbytes(img, root, 512);
    size_t at = rootsec.find("BIG     DAT");
    ASSERT_NE(at, std::string::npos);
    vxpatch(img, root + at + 11, "\x10");                   // now a directory
    char err[512];
    ASSERT_EQ(drive_mount('C', img.c_str(), "ro", err, sizeof err), 0) << err;
    uint8_t dta[DTA_LEN];
    dos_setdta(dta);
    long found = 0;
    int rc = dos_findfirst("C:\\BIG.DAT\\*.*", 0x16);
    for (; rc == 0 && found < 70000; rc = dos_findnext()) found++;
    dos_setdta(nullptr);
    EXPECT_EQ(rc, DOSERR_NOMORE);
    EXPECT_EQ(found, 65535);                                // slots 0..65534
    dos_reset();
}

}  // namespace
