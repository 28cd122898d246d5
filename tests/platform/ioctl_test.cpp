// Device parameters (440Dh/0860h), the removable and remote IOCTLs, and the free-space
// answer (36h) checked against The Sleuth Kit on the same images.
#include "platform/dos.h"
#include "platform/dos/drives.h"
#include "platform/machine.h"
#include "support/images.h"
#include "support/session.h"
#include "support/tsk.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "dosfixture.h"

namespace {

uint16_t le16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t *p) { return le16(p) | (uint32_t)le16(p + 2) << 16; }

struct IoctlTest : cleandos {};

TEST_F(IoctlTest, FloppiesGetTheStandardParametersOfTheirSize) {
    struct row { uint32_t bytes; uint8_t type; uint16_t cyls; uint8_t spc; uint16_t root, total;
                 uint8_t media; uint16_t fat, spt, heads; };
    const row rows[] = {
        // bytes  type cyl spc root total media fat spt heads
        {163840,  0, 40, 1,  64,  320, 0xFE, 1,  8, 1},
        {184320,  0, 40, 1,  64,  360, 0xFC, 2,  9, 1},
        {327680,  0, 40, 2, 112,  640, 0xFF, 1,  8, 2},
        {368640,  0, 40, 2, 112,  720, 0xFD, 2,  9, 2},
        {737280,  2, 80, 2, 112, 1440, 0xF9, 3,  9, 2},
        {1228800, 1, 80, 1, 224, 2400, 0xF9, 7, 15, 2},
        {1474560, 7, 80, 1, 224, 2880, 0xF0, 9, 18, 2},
        {2949120, 9, 80, 2, 240, 5760, 0xF0, 9, 36, 2},
    };
    for (const row &r : rows) {
        dos_reset();
        std::string img = mkfat(dir, "f.img", r.bytes, "");
        ASSERT_FALSE(img.empty());
        ASSERT_EQ(drive_mount('A', img.c_str(), "", err, sizeof err), 0) << err;
        uint8_t p[38];
        std::memset(p, 0xCC, sizeof p);
        p[0] = 0;
        ASSERT_EQ(dos_ioctl_getparams(1, p), 0);
        SCOPED_TRACE(r.bytes);
        EXPECT_EQ(p[0], 0);
        EXPECT_EQ(p[1], r.type);
        EXPECT_EQ(le16(p + 2) & 1, 0);                    // removable
        EXPECT_EQ(le16(p + 4), r.cyls);
        EXPECT_EQ(le16(p + 7), 512);
        EXPECT_EQ(p[9], r.spc);
        EXPECT_EQ(le16(p + 10), 1);
        EXPECT_EQ(p[12], 2);
        EXPECT_EQ(le16(p + 13), r.root);
        EXPECT_EQ(le16(p + 15), r.total);
        EXPECT_EQ(p[17], r.media);
        EXPECT_EQ(le16(p + 18), r.fat);
        EXPECT_EQ(le16(p + 20), r.spt);
        EXPECT_EQ(le16(p + 22), r.heads);
        int removable = 0;
        ASSERT_EQ(dos_ioctl_removable(1, &removable), 0);
        EXPECT_EQ(removable, 1);
        // Free space comes from the medium itself, whatever the device's defaults say.
        uint16_t avail, bps, total;
        uint16_t spc = dos_freespace(1, &avail, &bps, &total);
        tskfs t = vxfsstat(img);
        EXPECT_EQ(spc, t.clustsize / t.secsize);
        EXPECT_EQ(bps, t.secsize);
        EXPECT_EQ(total, t.maxclust - 1);
        EXPECT_EQ(avail, t.freeclusters());
    }
}

// A floppy-size medium whose sectors are not 512 bytes is no standard floppy: its
// parameters give the sector size absolute disk access moves, whether or not the file
// system on it can be used (free space then refuses it and logging takes the parameters).
TEST_F(IoctlTest, FloppySizeWithOtherSectorSizes) {
    struct row { uint16_t secsize; bool nodata; };
    const row rows[] = {{2048, false}, {2048, true}, {4096, true}};
    for (const row &r : rows) {
        dos_reset();
        std::string img = mkfat(dir, "s.img", 1474560, "-S " + std::to_string(r.secsize));
        ASSERT_FALSE(img.empty());
        if (r.nodata) vxpatch(img, 0x16, std::string("\xFF\x0F", 2));   // FATs past the end
        ASSERT_EQ(drive_mount('A', img.c_str(), "", err, sizeof err), 0) << err;
        SCOPED_TRACE(r.secsize);
        uint8_t p[38] = {};
        ASSERT_EQ(dos_ioctl_getparams(1, p), 0);
        EXPECT_EQ(le16(p + 7), r.secsize);
        EXPECT_EQ(drv_secsize(0), r.secsize);
        uint16_t avail, bps, total;
        EXPECT_EQ(dos_freespace(1, &avail, &bps, &total) == 0xFFFF, r.nodata);
        // What one sector's read moves fits a buffer of the reported size.
        std::vector<uint8_t> buf(r.secsize + 16, 0xAB);
        uint8_t al = 0;
        ASSERT_EQ(dos_absread(0, 1, 0, buf.data(), &al), 0);
        EXPECT_EQ(std::string((char *)buf.data(), r.secsize), readbytes(img, 0, r.secsize));
        EXPECT_EQ(buf[r.secsize], 0xAB);
    }
}

// Fixed disks: the parameters are the BPB the boot record had at mount, and free space
// agrees with fsstat. Some files make the FAT non-trivial.
TEST_F(IoctlTest, FixedDisksAndFreeSpace) {
    struct row { uint64_t bytes; const char *mkfs; };
    const row rows[] = {
        {16ull << 20, "-F 16"},
        {32ull << 20, "-F 16 -S 1024"},
        {48ull << 20, "-F 16 -S 2048 -f 1"},
        {64ull << 20, "-F 16 -S 4096 -R 8"},
        {100ull << 20, "-F 16 -R 3 -f 1 -s 4"},
        {20ull << 20, "-F 12 -s 16"},
        {512ull << 20, "-F 16"},
        {2000ull << 20, "-F 16 -s 64"},
    };
    for (const row &r : rows) {
        dos_reset();
        SCOPED_TRACE(r.mkfs);
        vximage plan;
        plan.bytes = r.bytes;
        plan.mkfs = r.mkfs;
        plan.files = {{"SUB/SVC", std::string(12000, 's')}, {"P", std::string(1500, 'p')}};
        std::string img = vxmkimage(dir, "h.img", plan);
        ASSERT_FALSE(img.empty());
        std::string boot = readbytes(img, 0, 64);
        ASSERT_EQ(drive_mount('C', img.c_str(), "", err, sizeof err), 0) << err;
        EXPECT_EQ(drv_secsize(2), le16((const uint8_t *)boot.data() + 0x0B));
        uint8_t p[38] = {};
        ASSERT_EQ(dos_ioctl_getparams(3, p), 0);
        EXPECT_EQ(p[1], 5);                                // fixed disk
        EXPECT_EQ(le16(p + 2) & 1, 1);                     // not removable
        EXPECT_EQ(std::string((char *)p + 7, 31), boot.substr(0x0B, 31));
        int removable = 1;
        ASSERT_EQ(dos_ioctl_removable(3, &removable), 0);
        EXPECT_EQ(removable, 0);
        uint16_t avail, bps, total;
        uint16_t spc = dos_freespace(3, &avail, &bps, &total);
        tskfs t = vxfsstat(img);
        ASSERT_GT(t.maxclust, 1) << t.text;
        EXPECT_EQ(spc, t.clustsize / t.secsize);
        EXPECT_EQ(bps, t.secsize);
        EXPECT_EQ(total, t.maxclust - 1);
        EXPECT_EQ(avail, t.freeclusters());
        EXPECT_LT(avail, total);
    }
}

TEST_F(IoctlTest, DamagedBootRecords) {
    // A boot record damaged after mount: the device parameters still describe the disk;
    // free space cannot, so it fails with "unknown media".
    std::string img = mkfat(dir, "h.img", 40ull << 20, "-F 16");
    std::string boot = readbytes(img, 0, 64);
    ASSERT_EQ(drive_mount('C', img.c_str(), "", err, sizeof err), 0) << err;
    std::vector<uint8_t> zero(512, 0);
    ASSERT_EQ(drv_write(2, 0, 1, zero.data()), 0);
    uint8_t p[38] = {};
    ASSERT_EQ(dos_ioctl_getparams(3, p), 0);
    EXPECT_EQ(std::string((char *)p + 7, 31), boot.substr(0x0B, 31));
    uint16_t avail, bps, total;
    EXPECT_EQ(dos_freespace(3, &avail, &bps, &total), 0xFFFF);
    doserror e;
    dos_exterror(&e);
    EXPECT_EQ(e.code, 19 + CRIT_MEDIA);

    // Unusable from the start: a FAT16 geometry that fits the disk is made up.
    for (uint64_t mb : {40ull, 300ull, 1500ull}) {
        dos_reset();
        std::string blank = dir + "/blank.img";
        run("rm -f " + blank + " && truncate -s " + std::to_string(mb << 20) + " " + blank);
        ASSERT_EQ(drive_mount('C', blank.c_str(), "", err, sizeof err), 0) << err;
        ASSERT_EQ(dos_ioctl_getparams(3, p), 0);
        SCOPED_TRACE(mb);
        uint32_t n = (uint32_t)((mb << 20) / 512);
        uint32_t total16 = le16(p + 15), total32 = le32(p + 28);
        EXPECT_EQ(total16 ? total16 : total32, n);
        EXPECT_EQ(le16(p + 7), 512);
        uint32_t spc = p[9], res = le16(p + 10), nfats = p[12], root = le16(p + 13);
        uint32_t fat = le16(p + 18);
        ASSERT_TRUE(spc && res && nfats && fat && le16(p + 20) && le16(p + 22));
        uint32_t data = res + nfats * fat + root * 32 / 512;
        uint32_t clusters = (n - data) / spc;
        EXPECT_GE(clusters, 4085u);
        EXPECT_LE(clusters, 65524u);
        EXPECT_GE(fat * 512u, (clusters + 2) * 2);         // the FAT can hold every cluster
        EXPECT_EQ(drv_sectors(2), n);
        EXPECT_EQ(dos_freespace(3, &avail, &bps, &total), 0xFFFF);
    }
}

TEST_F(IoctlTest, DriveKindsAndOptions) {
    std::string big = mkfat(dir, "h.img", 16ull << 20, "-F 16");
    std::string fl = mkfat(dir, "f.img", 1474560, "");
    ASSERT_EQ(drive_mount('A', fl.c_str(), "fixed", err, sizeof err), 0);
    ASSERT_EQ(drive_mount('C', big.c_str(), "floppy", err, sizeof err), 0);
    ASSERT_EQ(drive_mount('D', big.c_str(), "noioctl,ro", err, sizeof err), 0);
    ASSERT_EQ(drive_mount_folder('E', dir.c_str(), err, sizeof err), 0);
    struct row { int drive; int rc; int removable; uint16_t dxbits; int type; };
    const row rows[] = {
        // drive(1=A:) getparams removable remote type
        {1, 0, 0, 0, 5},                   // a floppy image as a fixed disk: its own BPB
        {3, 0, 1, 0, 7},                   // a large removable disk: its own BPB
        {4, DOSERR_FUNCTION, 0, 0, -1},
        {5, DOSERR_FUNCTION, 0, 0x1000, -1},
        {6, DOSERR_DRIVE, -1, 0, -1},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.drive);
        uint8_t p[38] = {};
        EXPECT_EQ(dos_ioctl_getparams(r.drive, p), r.rc);
        if (r.rc) {
            doserror e;
            dos_exterror(&e);
            EXPECT_EQ(e.code, r.rc);
        } else {
            EXPECT_EQ(p[1], r.type);
            std::string boot = readbytes(r.drive == 1 ? fl : big, 0x0B, 31);
            EXPECT_EQ(std::string((char *)p + 7, 31), boot);
        }
        int removable = -1;
        uint16_t dx = 0xFFFF;
        int rc = dos_ioctl_removable(r.drive, &removable);
        if (r.removable < 0) {
            EXPECT_EQ(rc, DOSERR_DRIVE);
            EXPECT_EQ(dos_ioctl_remote(r.drive, &dx), DOSERR_DRIVE);
            continue;
        }
        EXPECT_EQ(removable, r.removable);
        ASSERT_EQ(dos_ioctl_remote(r.drive, &dx), 0);
        EXPECT_EQ(dx & 0x1000, r.dxbits);
    }
    // Drive 0 is the default drive.
    dos_setdrive(4);
    uint16_t dx = 0;
    ASSERT_EQ(dos_ioctl_remote(0, &dx), 0);
    EXPECT_EQ(dx & 0x1000, 0x1000);
    uint16_t avail, bps, total;
    EXPECT_EQ(dos_freespace(0, &avail, &bps, &total), 64);  // a folder: 32 KiB clusters
    EXPECT_EQ(bps, 512);
    EXPECT_GT(total, 0);
}

// Two FAT16 partitions in an MBR written by the test: each is its own drive, with the
// partition's first sector as hidden sectors.
TEST_F(IoctlTest, Partitions) {
    std::string p1 = mkfat(dir, "p1.img", 20ull << 20, "-F 16");
    vximage second;
    second.bytes = 40ull << 20;
    second.mkfs = "-F 16 -S 1024";
    second.files = {{"S", std::string(12000, 's')}};
    std::string p2 = vxmkimage(dir, "p2.img", second);
    std::string disk = dir + "/disk.img";
    run("rm -f " + disk + " && truncate -s " + std::to_string(64ull << 20) + " " + disk);
    uint8_t mbr[512] = {};
    auto entry = [&](int n, uint8_t type, uint32_t first, uint32_t count) {
        uint8_t *e = mbr + 446 + 16 * (n - 1);
        e[4] = type;
        for (int i = 0; i < 4; i++) {
            e[8 + i] = (uint8_t)(first >> (8 * i));
            e[12 + i] = (uint8_t)(count >> (8 * i));
        }
    };
    entry(1, 0x06, 2048, 40960);
    entry(2, 0x06, 43008, 81920);
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    vxwritefile(dir + "/mbr.bin", std::string((char *)mbr, 512));
    ASSERT_EQ(run("dd if=" + dir + "/mbr.bin of=" + disk + " conv=notrunc status=none && "
                  "dd if=" + p1 + " of=" + disk + " bs=512 seek=2048 conv=notrunc status=none && "
                  "dd if=" + p2 + " of=" + disk + " bs=512 seek=43008 conv=notrunc status=none"), 0);
    ASSERT_EQ(drive_mount('C', disk.c_str(), "part=1", err, sizeof err), 0) << err;
    ASSERT_EQ(drive_mount('D', disk.c_str(), "part=2", err, sizeof err), 0) << err;
    struct row { int drive; uint32_t first; std::string img; };
    for (const row &r : {row{3, 2048, p1}, row{4, 43008, p2}}) {
        SCOPED_TRACE(r.drive);
        uint8_t p[38] = {};
        ASSERT_EQ(dos_ioctl_getparams(r.drive, p), 0);
        EXPECT_EQ(le32(p + 7 + 0x11), r.first);           // hidden sectors
        std::string boot = readbytes(r.img, 0x0B, 31);
        EXPECT_EQ(std::string((char *)p + 7, 17), boot.substr(0, 17));
        uint16_t avail, bps, total;
        uint16_t spc = dos_freespace(r.drive, &avail, &bps, &total);
        tskfs t = vxfsstat(disk, r.first);
        EXPECT_EQ(spc, t.clustsize / t.secsize);
        EXPECT_EQ(total, t.maxclust - 1);
        EXPECT_EQ(avail, t.freeclusters());
        uint16_t ss = drv_secsize(r.drive - 1);
        std::vector<uint8_t> buf(ss);
        ASSERT_EQ(drv_read(r.drive - 1, 1, 1, buf.data()), 0);
        EXPECT_EQ(std::string((char *)buf.data(), ss), readbytes(r.img, ss, ss));
    }
    // Entries 3 and 4 are empty; a number outside 1..4 is refused too.
    EXPECT_EQ(drive_mount('E', disk.c_str(), "part=3", err, sizeof err), 1);
    EXPECT_NE(std::string(err).find("partition 3 is empty"), std::string::npos) << err;
    EXPECT_EQ(drive_mount('E', disk.c_str(), "part=5", err, sizeof err), 1);
    EXPECT_EQ(drive_mount('E', p1.c_str(), "part=1", err, sizeof err), 1);
}

// A boot record whose layout is sound and whose geometry is not (no heads, no sectors
// per track): the device parameters keep its layout with a geometry made up for the
// missing field, and free space reads its FAT as for a sound one.
TEST_F(IoctlTest, OnlyTheGeometryIsMadeUp) {
    struct row { const char *name; int at; uint16_t spt, heads; };
    const row rows[] = {
        // name     field  sectors per track (0: the boot's)  heads (0: the boot's)
        {"heads", 0x1A, 0, 16},
        {"tracks", 0x18, 63, 0},
        {"both", -1, 63, 16},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        dos_reset();
        std::string img = mkfat(dir, "g.img", 16ull << 20, "-F 16");
        ASSERT_EQ(run("MTOOLS_SKIP_CHECK=1 mcopy -i " + img + " /etc/services ::S"), 0);
        std::string before = readbytes(img, 0, 64);
        if (r.at > 0) vxpatch(img, r.at, std::string(2, '\0'));
        else vxpatch(img, 0x18, std::string(4, '\0'));
        ASSERT_EQ(drive_mount('C', img.c_str(), "", err, sizeof err), 0) << err;
        uint8_t p[38] = {};
        ASSERT_EQ(dos_ioctl_getparams(3, p), 0);
        // the layout fields, sector size to sectors per FAT, are the boot record's
        EXPECT_EQ(std::string((char *)p + 7, 0x18 - 0x0B), before.substr(0x0B, 0x18 - 0x0B));
        const uint8_t *b = (const uint8_t *)before.data();
        EXPECT_EQ(le16(p + 7 + 0x18 - 0x0B), r.spt ? r.spt : le16(b + 0x18));
        EXPECT_EQ(le16(p + 7 + 0x1A - 0x0B), r.heads ? r.heads : le16(b + 0x1A));
        uint16_t avail, bps, total;
        uint16_t spc = dos_freespace(3, &avail, &bps, &total);
        tskfs t = vxfsstat(img);
        EXPECT_EQ(spc, t.clustsize / t.secsize);
        EXPECT_EQ(total, t.maxclust - 1);
        EXPECT_EQ(avail, t.freeclusters());
    }
}

// The cylinder count of a fixed drive comes from the boot record's geometry, whose 16-bit
// factors and 32-bit sums may all be at their limits; it is capped at 65535.
TEST_F(IoctlTest, CylindersOfAGeometryAtItsLimits) {
    struct row { uint16_t spt, heads; uint32_t total32; uint16_t cyls; };
    const row rows[] = {
        // spt    heads  total sectors (0: mkfs.fat's)  cylinders
        {65535, 65535, 0, 1},
        {1, 1, 0, 32768},
        {1, 1, 0xFFFFFFFFu, 0xFFFF},
        {65535, 65535, 0xFFFFFFFFu, 2},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::to_string(r.spt) + "x" + std::to_string(r.heads) + " " + std::to_string(r.total32));
        dos_reset();
        std::string img = mkfat(dir, "lim.img", 16ull << 20, "-F 16");
        std::string g = {char(r.spt), char(r.spt >> 8), char(r.heads), char(r.heads >> 8)};
        vxpatch(img, 0x18, g);
        if (r.total32) {
            vxpatch(img, 0x13, std::string(2, '\0'));
            vxpatch(img, 0x20, std::string((const char *)&r.total32, 4));
        }
        ASSERT_EQ(drive_mount('C', img.c_str(), "", err, sizeof err), 0) << err;
        uint8_t p[38] = {};
        ASSERT_EQ(dos_ioctl_getparams(3, p), 0);
        EXPECT_EQ(le16(p + 4), r.cyls);
    }
}

}  // namespace
