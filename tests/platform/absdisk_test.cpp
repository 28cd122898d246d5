// Absolute disk access (INT 25h/26h) in both forms: the bytes match the image file, the
// classic form stops at 32 MiB, errors come back in AL, writes reach the file at once.
#include "platform/dos.h"
#include "platform/dos/drives.h"
#include "platform/machine.h"
#include "platform/memory.h"
#include "support/images.h"
#include "support/session.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "dosfixture.h"

namespace {

// A packet for the large form, with the buffer at seg:off of the memory map.
struct packet {
    uint8_t b[10];
    packet(uint32_t sector, uint16_t count, uint16_t seg, uint16_t off) {
        for (int i = 0; i < 4; i++) b[i] = (uint8_t)(sector >> (8 * i));
        b[4] = (uint8_t)count; b[5] = (uint8_t)(count >> 8);
        b[6] = (uint8_t)off; b[7] = (uint8_t)(off >> 8);
        b[8] = (uint8_t)seg; b[9] = (uint8_t)(seg >> 8);
    }
};
// The transfer buffer: a far-heap block, as a program's own would be.
uint16_t SEG, OFF;

// A few sectors of text, so that no two of them are alike.
std::string lines(int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += "line " + std::to_string(i) + "\n";
    return s;
}

struct AbsdiskTest : cleandos {
    void SetUp() override {
        cleandos::SetUp();
        bios_reset(25, 640);
        void *buf = heap_alloc(0x8000);
        ASSERT_NE(buf, nullptr);
        SEG = mem_seg(buf);
        OFF = mem_off(buf);
    }
};

TEST_F(AbsdiskTest, BothFormsReadWhatTheFileHolds) {
    struct row { uint64_t bytes; const char *mkfs; uint16_t ss; bool classic; };
    const row rows[] = {
        {1474560, "", 512, true},
        {2949120, "", 512, true},
        {16ull << 20, "-F 16", 512, true},
        {24ull << 20, "-F 16 -S 2048 -s 1", 2048, true},
        {48ull << 20, "-F 16 -S 1024", 1024, false},
        {64ull << 20, "-F 16 -S 4096 -f 1", 4096, false},
        {2000ull << 20, "-F 16 -s 64", 512, false},
    };
    for (const row &r : rows) {
        dos_reset();
        SCOPED_TRACE(r.mkfs);
        vximage plan;
        plan.bytes = r.bytes;
        plan.mkfs = r.mkfs;
        plan.files = {{"S", lines(2000)}};
        std::string img = vxmkimage(dir, "i.img", plan);
        ASSERT_FALSE(img.empty());
        ASSERT_EQ(drive_mount('C', img.c_str(), "", err, sizeof err), 0) << err;
        uint32_t n = (uint32_t)(r.bytes / r.ss);
        ASSERT_EQ(drv_secsize(2), r.ss);
        ASSERT_EQ(drv_sectors(2), n);
        for (uint32_t s : {0u, 1u, 37u, n / 2, n - 1}) {
            std::string want = readbytes(img, (uint64_t)s * r.ss, r.ss);
            packet pk(s, 1, SEG, OFF);
            uint8_t al = 0xEE;
            std::memset(mem_ptr(SEG, OFF), 0x5A, r.ss);
            ASSERT_EQ(dos_absreadbig(2, pk.b, &al), 0) << s;
            EXPECT_EQ(std::string((char *)mem_ptr(SEG, OFF), r.ss), want) << s;
            std::vector<uint8_t> buf(r.ss, 0x5A);
            int rc = dos_absread(2, 1, (uint16_t)s, buf.data(), &al);
            if (r.classic) {
                ASSERT_EQ(rc, 0) << s;
                EXPECT_EQ(std::string((char *)buf.data(), r.ss), want) << s;
            } else {
                EXPECT_EQ(rc, 1);
                EXPECT_EQ(al, CRIT_MEDIA);
            }
        }
        // Several sectors in one packet; one past the end is not found.
        packet four(n - 4, 4, SEG, OFF);
        uint8_t al;
        ASSERT_EQ(dos_absreadbig(2, four.b, &al), 0);
        EXPECT_EQ(std::string((char *)mem_ptr(SEG, OFF), 4 * r.ss), readbytes(img, (uint64_t)(n - 4) * r.ss, 4 * r.ss));
        packet past(n - 1, 2, SEG, OFF);
        EXPECT_EQ(dos_absreadbig(2, past.b, &al), 1);
        EXPECT_EQ(al, CRIT_NOTFOUND);
    }
}

// The classic form works below 32 MiB and is refused from 32 MiB on, counted in bytes.
TEST_F(AbsdiskTest, ClassicFormThreshold) {
    struct row { uint64_t bytes; const char *mkfs; bool classic; };
    const row rows[] = {
        {(32ull << 20) - 512, "-F 16", true},
        {32ull << 20, "-F 16", false},
        {(32ull << 20) - 4096, "-F 16 -S 4096 -s 1", true},
        {32ull << 20, "-F 16 -S 4096 -s 1", false},
    };
    for (const row &r : rows) {
        dos_reset();
        SCOPED_TRACE(std::to_string(r.bytes) + " " + r.mkfs);
        std::string img = mkfat(dir, "t.img", r.bytes, r.mkfs);
        ASSERT_FALSE(img.empty());
        ASSERT_EQ(drive_mount('C', img.c_str(), "", err, sizeof err), 0) << err;
        std::vector<uint8_t> buf(4096);
        uint8_t al = 0xEE;
        EXPECT_EQ(dos_absread(2, 1, 0, buf.data(), &al), r.classic ? 0 : 1);
        if (!r.classic) { EXPECT_EQ(al, CRIT_MEDIA); }
        EXPECT_EQ(dos_abswrite(2, 1, 0, buf.data(), &al), r.classic ? 0 : 1);
    }
}

TEST_F(AbsdiskTest, WritesReachTheImage) {
    std::string img = mkfat(dir, "f.img", 1474560, "");
    ASSERT_EQ(drive_mount('A', img.c_str(), "", err, sizeof err), 0);
    std::vector<uint8_t> buf(512, 0x3C);
    uint8_t al;
    // Read first, so the cache holds the sector the write then replaces.
    ASSERT_EQ(dos_absread(0, 1, 200, buf.data(), &al), 0);
    std::memset(buf.data(), 0x3C, 512);
    ASSERT_EQ(dos_abswrite(0, 1, 200, buf.data(), &al), 0);
    EXPECT_EQ(readbytes(img, 200 * 512, 512), std::string(512, '\x3C'));
    std::memset(mem_ptr(SEG, OFF), 0x77, 1024);
    packet pk(201, 2, SEG, OFF);
    ASSERT_EQ(dos_abswritebig(0, pk.b, &al), 0);
    EXPECT_EQ(readbytes(img, 200 * 512, 1536), std::string(512, '\x3C') + std::string(1024, '\x77'));
    std::vector<uint8_t> back(512);
    ASSERT_EQ(dos_absread(0, 1, 202, back.data(), &al), 0);
    EXPECT_EQ(std::string((char *)back.data(), 512), std::string(512, '\x77'));
}

TEST_F(AbsdiskTest, ErrorsInAl) {
    std::string img = mkfat(dir, "f.img", 1474560, "");
    std::string trunc = dir + "/t.img";
    run("head -c " + std::to_string(700 * 512) + " " + img + " > " + trunc);
    ASSERT_EQ(drive_mount('A', img.c_str(), "ro", err, sizeof err), 0);
    ASSERT_EQ(drive_mount('B', img.c_str(), "notready", err, sizeof err), 0);
    ASSERT_EQ(drive_mount('C', img.c_str(), "bad=20-29:8,bad=40:12", err, sizeof err), 0);
    ASSERT_EQ(drive_mount('D', trunc.c_str(), "", err, sizeof err), 0);
    ASSERT_EQ(drive_mount_folder('E', dir.c_str(), err, sizeof err), 0);
    std::string before = readall(img);
    struct row { int drive; int writing; uint32_t sector; int al; };   // al -1: succeeds
    const row rows[] = {
        {0, 0, 5, -1},
        {0, 1, 5, CRIT_WRITEPROT},
        {0, 1, 2879, CRIT_WRITEPROT},
        {0, 1, 2880, CRIT_NOTFOUND},
        {1, 0, 5, CRIT_NOTREADY},
        {1, 1, 5, CRIT_NOTREADY},
        {2, 0, 19, -1},
        {2, 0, 20, CRIT_NOTFOUND},
        {2, 1, 29, CRIT_NOTFOUND},
        {2, 0, 40, CRIT_GENERAL},
        {3, 0, 699, -1},
        {3, 0, 700, CRIT_NOTFOUND},        // the image ends before its boot record says
        {3, 0, 2879, CRIT_NOTFOUND},
        {3, 1, 699, -1},
        {3, 1, 700, CRIT_NOTFOUND},        // never grows the image
        {3, 1, 2879, CRIT_NOTFOUND},
        {4, 0, 0, CRIT_UNIT},              // a folder has no sectors
        {7, 0, 0, CRIT_UNIT},              // nothing mounted
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::to_string(r.drive) + (r.writing ? " write " : " read ") + std::to_string(r.sector));
        std::vector<uint8_t> buf(512, 0x99);
        uint8_t al = 0xEE;
        int rc = r.writing ? dos_abswrite(r.drive, 1, (uint16_t)r.sector, buf.data(), &al)
                           : dos_absread(r.drive, 1, (uint16_t)r.sector, buf.data(), &al);
        EXPECT_EQ(rc, r.al < 0 ? 0 : 1);
        if (r.al >= 0) { EXPECT_EQ(al, r.al); }
        packet pk(r.sector, 1, SEG, OFF);
        rc = r.writing ? dos_abswritebig(r.drive, pk.b, &al) : dos_absreadbig(r.drive, pk.b, &al);
        EXPECT_EQ(rc, r.al < 0 ? 0 : 1);
        if (r.al >= 0) { EXPECT_EQ(al, r.al); }
    }
    EXPECT_EQ(readall(img), before);       // nothing was written on the read-only drive
    EXPECT_EQ(readall(trunc).size(), 700u * 512);
    // A packet whose buffer would leave the memory map is refused.
    packet out(0, 2, 0xFFFF, 0xFF00);
    uint8_t al = 0;
    EXPECT_EQ(dos_absreadbig(0, out.b, &al), 1);
    EXPECT_EQ(al, CRIT_GENERAL);
}

}  // namespace
