// DOS 7.1's services on a machine with a FAT32 drive: the version, the extended DPB, the
// extended free space, the extended absolute disk access, FAT32's device parameters,
// and the classic calls that a FAT32 drive refuses or answers clipped.
#include "dosfixture.h"
#include "platform/dos.h"
#include "platform/dos/drives_table.h"
#include "platform/dos/mount.h"
#include "platform/memory.h"
#include "support/images.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>

namespace {

uint32_t le16(const uint8_t *p) { return p[0] | p[1] << 8; }
uint32_t le32(const uint8_t *p) { return le16(p) | le16(p + 2) << 16; }

// "a/b clusters" of fsck.fat -n: used and all.
void fsckcounts(const std::string &img, unsigned *used, unsigned *all) {
    std::string out = runout("fsck.fat -n " + img);
    size_t at = out.find(" files, ");
    ASSERT_NE(at, std::string::npos) << out;
    ASSERT_EQ(sscanf(out.c_str() + at, " files, %u/%u clusters", used, all), 2) << out;
}

struct Dos71 : cleandos {
    std::string f32, f16;
    void SetUp() override {
        cleandos::SetUp();
        f32 = mkfat(dir, "f32.img", 64u << 20, "-F 32");
        f16 = mkfat(dir, "f16.img", 16u << 20, "-F 16");
        ASSERT_FALSE(f32.empty() || f16.empty());
        vxwritefile(dir + "/x", vxpattern(3000, 1));
        ASSERT_EQ(run("MTOOLS_SKIP_CHECK=1 mcopy -i " + f32 + " " + dir + "/x ::X.BIN"), 0);
    }
    void mount(char letter, const std::string &img, const char *opts = "") {
        ASSERT_EQ(drive_mount(letter, img.c_str(), opts, err, sizeof err), 0) << err;
    }
};

TEST_F(Dos71, VersionIs710WhileAFat32DriveIsMounted) {
    int major, minor;
    mount('C', f16);
    dos_version(&major, &minor);
    EXPECT_EQ(major * 100 + minor, 622);
    mount('D', f32);
    dos_version(&major, &minor);
    EXPECT_EQ(major * 100 + minor, 710);
    drive_unmount(3);
    dos_version(&major, &minor);
    EXPECT_EQ(major * 100 + minor, 622);
}

TEST_F(Dos71, ExtendedDpbOfFat32AndFat16) {
    mount('C', f16);
    mount('D', f32);
    uint8_t buf[80];
    unsigned used, all;
    fsckcounts(f32, &used, &all);
    ASSERT_EQ(dos_getextdpb(4, buf, sizeof buf), 0);
    const uint8_t *p = buf + 2;
    EXPECT_EQ(le16(buf), 0x3Du);
    EXPECT_EQ(p[0], 3);                                  // D:
    EXPECT_EQ(le16(p + 0x02), 512u);
    EXPECT_EQ(p[0x04], 0);                               // one sector a cluster
    EXPECT_EQ(le16(p + 0x06), 32u);
    EXPECT_EQ(p[0x08], 2);
    EXPECT_EQ(le16(p + 0x09), 0u);
    EXPECT_EQ(le16(p + 0x0D), 0xFFFFu);                  // more clusters than a word holds
    EXPECT_EQ(le16(p + 0x0F), 0u);
    EXPECT_EQ(le16(p + 0x1F) | le16(p + 0x21) << 16, all - used);
    EXPECT_EQ(le16(p + 0x25), 1u);                       // FSInfo
    EXPECT_EQ(le16(p + 0x27), 6u);                       // the backup boot sector
    EXPECT_EQ(le32(p + 0x29), 32u + 2 * 1009);
    EXPECT_EQ(le32(p + 0x2D), all + 1);
    EXPECT_EQ(le32(p + 0x31), 1009u);
    EXPECT_EQ(le32(p + 0x35), 2u);

    fsckcounts(f16, &used, &all);
    ASSERT_EQ(dos_getextdpb(3, buf, sizeof buf), 0);
    EXPECT_EQ(p[0], 2);
    EXPECT_EQ(le16(p + 0x09), 512u);
    EXPECT_EQ(le16(p + 0x0D), all + 1);
    EXPECT_EQ(le32(p + 0x2D), all + 1);
    EXPECT_EQ(le16(p + 0x11), le16(p + 0x06) + 2 * le16(p + 0x0F));   // the root after the FATs
    EXPECT_EQ(le16(p + 0x0B), le32(p + 0x29));
    EXPECT_EQ(le32(p + 0x35), 0u);
    EXPECT_EQ(le16(p + 0x25), 0xFFFFu);

    EXPECT_EQ(dos_getextdpb(4, buf, 62), DOSERR_BADLENGTH);
    EXPECT_EQ(dos_getextdpb(12, buf, sizeof buf), DOSERR_DRIVE);
    ASSERT_EQ(drive_mount_folder('F', dir.c_str(), err, sizeof err), 0) << err;
    EXPECT_EQ(dos_getextdpb(6, buf, sizeof buf), DOSERR_DRIVE);
}

// 36h shows a FAT32 drive as at most 2 GB; 7303h gives it whole.
TEST_F(Dos71, FreeSpaceClippedAndExtended) {
    std::string big = mkfat(dir, "big.img", 32ull << 30, "-F 32 -s 64");
    std::string small = mkfat(dir, "small.img", 64u << 20, "-F 32 -s 1");
    ASSERT_FALSE(big.empty() || small.empty());
    // image, what 36h gives: sectors a cluster, free and all clusters
    struct row { const std::string *img; uint16_t spc, avail, total; };
    unsigned bigused, bigall, smallused, smallall;
    fsckcounts(big, &bigused, &bigall);
    fsckcounts(small, &smallused, &smallall);
    const row rows[] = {
        {&big, 64, 0xFFFF, 0xFFFF},
        // 512-byte clusters shown doubled, until their count fits in a word
        {&small, 2, uint16_t((smallall - smallused) / 2), uint16_t(smallall / 2)},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(*r.img);
        dos_reset();
        mount('C', *r.img);
        uint16_t avail, bps, total;
        EXPECT_EQ(dos_freespace(3, &avail, &bps, &total), r.spc);
        EXPECT_EQ(bps, 512);
        EXPECT_EQ(avail, r.avail);
        EXPECT_EQ(total, r.total);
        dosfreeext x;
        ASSERT_EQ(dos_freespace_ext("c:\\", &x), 0);
        unsigned used = r.img == &big ? bigused : smallused, all = r.img == &big ? bigall : smallall;
        EXPECT_EQ(x.total, all);
        EXPECT_EQ(x.avail, all - used);
        EXPECT_EQ(x.totalsecs, all * x.spc);
        EXPECT_EQ(x.spc, r.img == &big ? 64u : 1u);
    }
    dosfreeext none;
    EXPECT_EQ(dos_freespace_ext("Q:\\", &none), DOSERR_DRIVE);
}

// 7305h reads and writes any image drive; INT 25h/26h refuse a FAT32 one in both forms.
TEST_F(Dos71, ExtendedAbsoluteDiskAccess) {
    mount('C', f16);
    mount('D', f32);
    void *buf = heap_alloc(4096);
    ASSERT_NE(buf, nullptr);
    uint16_t seg = mem_seg(buf), off = mem_off(buf);
    auto packet = [&](uint32_t sector, uint16_t count, uint8_t *pk) {
        uint8_t p[10] = {uint8_t(sector), uint8_t(sector >> 8), uint8_t(sector >> 16), uint8_t(sector >> 24),
                         uint8_t(count), uint8_t(count >> 8), uint8_t(off), uint8_t(off >> 8),
                         uint8_t(seg), uint8_t(seg >> 8)};
        std::memcpy(pk, p, 10);
    };
    uint8_t pk[10];
    packet(0, 2, pk);
    ASSERT_EQ(dos_absdiskext(4, pk, ABSX_OTHER), 0);
    EXPECT_TRUE(std::string((char *)mem_ptr(seg, off), 1024) == readbytes(f32, 0, 1024));
    // the FAT32 data sector of cluster 3, written as file data
    std::string data = vxpattern(512, 9);
    std::memcpy(mem_ptr(seg, off), data.data(), 512);
    packet(2051, 1, pk);
    ASSERT_EQ(dos_absdiskext(4, pk, ABSX_WRITE | ABSX_DATA), 0);
    EXPECT_TRUE(readbytes(f32, 2051 * 512ull, 512) == data);
    ASSERT_EQ(dos_absdiskext(3, pk, ABSX_OTHER), 0);     // FAT16 too
    EXPECT_TRUE(std::string((char *)mem_ptr(seg, off), 512) == readbytes(f16, 2051 * 512ull, 512));

    // drive, packet's sector, flags: the error
    struct row { const char *what; int drive; uint32_t sector; uint16_t flags; int err; };
    const row rows[] = {
        {"a flag with no meaning", 4, 0, 0x0002, DOSERR_FUNCTION},
        {"no such drive", 12, 0, 0, DOSERR_DRIVE},
        {"past the drive's end", 4, 131072, 0, DOSERR_DEVICE + CRIT_NOTFOUND},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        packet(r.sector, 1, pk);
        EXPECT_EQ(dos_absdiskext(r.drive, pk, r.flags), r.err);
        doserror e;
        dos_exterror(&e);
        EXPECT_EQ(e.code, r.err);
    }
    uint8_t al = 0;
    uint8_t sec[512];
    packet(0, 1, pk);
    EXPECT_EQ(dos_absread(3, 1, 0, sec, &al), 1);        // D: is 0-based here
    EXPECT_EQ(al, 7);
    al = 0;
    EXPECT_EQ(dos_absreadbig(3, pk, &al), 1);
    EXPECT_EQ(al, 7);
    al = 0;
    EXPECT_EQ(dos_abswritebig(3, pk, &al), 1);
    EXPECT_EQ(al, 7);
    EXPECT_EQ(dos_absreadbig(2, pk, &al), 0);            // the FAT16 drive answers
    heap_free(buf);

    dos_reset();
    mount('D', f32, "ro");
    buf = heap_alloc(512);
    seg = mem_seg(buf);
    off = mem_off(buf);
    packet(2051, 1, pk);
    EXPECT_EQ(dos_absdiskext(4, pk, ABSX_WRITE | ABSX_FAT), DOSERR_WRITEPROT);
    heap_free(buf);
}

// 4860h gives FAT32's BPB whole; 0860h its first 31 bytes as before.
TEST_F(Dos71, Fat32DeviceParameters) {
    mount('C', f16);
    mount('D', f32);
    uint8_t block[PARAMS32_LEN];
    std::string boot = readbytes(f32, 0, 512);
    ASSERT_EQ(dos_ioctl_getparams32(4, block), 0);
    EXPECT_TRUE(std::string((char *)block + 7, 53) == boot.substr(0x0B, 53));
    EXPECT_EQ(block[1], 5);                              // a fixed disk
    uint8_t classic[PARAMS_LEN + 4];
    std::memset(classic, 0xAB, sizeof classic);
    ASSERT_EQ(dos_ioctl_getparams(4, classic), 0);
    EXPECT_TRUE(std::string((char *)classic + 7, 31) == boot.substr(0x0B, 31));
    EXPECT_EQ(classic[PARAMS_LEN], 0xAB);               // nothing past the 38 bytes
    ASSERT_EQ(dos_ioctl_getparams32(3, block), 0);       // FAT16: its FAT32 fields are 0
    boot = readbytes(f16, 0, 512);
    EXPECT_TRUE(std::string((char *)block + 7, 31) == boot.substr(0x0B, 31));
    EXPECT_EQ(std::string((char *)block + 7 + 31, 22), std::string(22, '\0'));
}

}  // namespace
