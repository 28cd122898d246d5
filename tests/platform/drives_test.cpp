// The drive table: mounting, the drive options and their errors, raw sector access,
// write-through to the image, critical errors and the extended error.
#include "platform/media/disk.h"
#include "platform/dos.h"
#include "platform/dos/drives.h"
#include "platform/machine.h"
#include "support/images.h"
#include "support/machine.h"
#include "support/session.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

// Tests write to the floppy: each has its own.
struct DrivesTest : vxmachine {
    std::string floppy;                    // 1.44 MB FAT12, one file on it
    void SetUp() override {
        vxmachine::SetUp();
        vximage plan;
        plan.files = {{"HOST.TXT", "a host name\n"}};
        floppy = vxmkimage(dir, "f.img", plan);
        ASSERT_FALSE(floppy.empty());
    }
};

// Handler calls seen by the INT 24h vector.
struct hcall { uint16_t deverr, code; };
std::vector<hcall> calls;
int handler(uint16_t deverr, uint16_t code, void *) {
    calls.push_back({deverr, code});
    return 3;
}

TEST_F(DrivesTest, OptionsAndTheirErrors) {
    struct row { const char *opts; const char *reason; };   // reason "" = mounts
    const row rows[] = {
        {"", ""},
        {"ro,floppy,noioctl,notready", ""},
        {"bad=5", ""},
        {"bad=5-9:2,bad=0x10", ""},
        {"floppy,fixed", "exclude"},
        {"rw", "unknown drive option 'rw'"},
        {"ro,", "empty drive option"},
        {"part=0", "part=N"},
        {"part=4097", "part=N"},
        {"part=5", "no partition 5"},      // nor a logical one
        {"part=x", "part=N"},
        {"part=1", "partition table"},     // a floppy's boot record is no partition table
        {"bad=", "bad=A"},
        {"bad=9-5", "ends before it starts"},
        {"bad=1:13", "0..12"},
        {"bad=1-2-3", "bad=A"},
    };
    for (const row &r : rows) {
        dos_reset();
        int rc = drive_mount('A', floppy.c_str(), r.opts, err, sizeof err);
        if (!*r.reason) {
            EXPECT_EQ(rc, 0) << r.opts << ": " << err;
        } else {
            EXPECT_EQ(rc, 1) << r.opts;
            EXPECT_NE(std::string(err).find(r.reason), std::string::npos) << r.opts << ": " << err;
        }
    }
}

TEST_F(DrivesTest, PathErrors) {
    EXPECT_EQ(drive_mount('A', (dir + "/none.img").c_str(), "", err, sizeof err), 1);
    EXPECT_NE(std::string(err).find("No such file"), std::string::npos) << err;
    EXPECT_EQ(drive_mount('A', dir.c_str(), "", err, sizeof err), 1);
    EXPECT_NE(std::string(err).find("a directory; use --folder"), std::string::npos) << err;
    run("truncate -s 0 " + dir + "/empty.img");
    EXPECT_EQ(drive_mount('A', (dir + "/empty.img").c_str(), "", err, sizeof err), 1);
    EXPECT_NE(std::string(err).find("empty"), std::string::npos) << err;
    ASSERT_EQ(drive_mount('A', floppy.c_str(), "", err, sizeof err), 0);
    EXPECT_EQ(drive_mount('A', floppy.c_str(), "", err, sizeof err), 1);
    EXPECT_NE(std::string(err).find("already mounted"), std::string::npos) << err;
    EXPECT_EQ(drive_mount_folder('B', floppy.c_str(), err, sizeof err), 1);
    EXPECT_NE(std::string(err).find("not a directory"), std::string::npos) << err;
}

TEST_F(DrivesTest, ReadsMatchTheFileAndWritesGoThrough) {
    ASSERT_EQ(drive_mount('A', floppy.c_str(), "", err, sizeof err), 0);
    EXPECT_EQ(drv_kind(0), DRV_IMAGE);
    EXPECT_EQ(drv_sectors(0), 2880u);
    EXPECT_EQ(drv_secsize(0), 512);
    EXPECT_EQ(drv_removable(0), 1);
    EXPECT_EQ(drv_readonly(0), 0);
    std::vector<uint8_t> buf(512 * 3);
    ASSERT_EQ(drv_read(0, 19, 3, buf.data()), 0);
    EXPECT_EQ(std::string((char *)buf.data(), buf.size()), readbytes(floppy, 19 * 512, 512 * 3));

    // A write reaches the file at once, and a read afterwards sees it (the cache too).
    std::vector<uint8_t> w(512, 0xA5);
    ASSERT_EQ(drv_write(0, 100, 1, w.data()), 0);
    EXPECT_EQ(readbytes(floppy, 100 * 512, 512), std::string(512, '\xA5'));
    ASSERT_EQ(drv_read(0, 99, 3, buf.data()), 0);
    EXPECT_EQ(std::string((char *)buf.data() + 512, 512), std::string(512, '\xA5'));

    // Past the end of the drive: sector not found.
    EXPECT_EQ(drv_read(0, 2880, 1, buf.data()), media_fail(CRIT_NOTFOUND));
    EXPECT_EQ(drv_read(0, 2879, 2, buf.data()), media_fail(CRIT_NOTFOUND));
    EXPECT_EQ(drv_read(0, 0xFFFFFFFFu, 2, buf.data()), media_fail(CRIT_NOTFOUND));
    EXPECT_EQ(drv_read(5, 0, 1, buf.data()), media_fail(CRIT_UNIT));
}

TEST_F(DrivesTest, DriveOptionErrorsOnReadAndWrite) {
    struct row { const char *opts; uint32_t lba; int rd, wr; };   // 0, or 1 + code
    const row rows[] = {
        {"notready", 0, media_fail(CRIT_NOTREADY), media_fail(CRIT_NOTREADY)},
        {"ro", 10, 0, media_fail(CRIT_WRITEPROT)},
        {"bad=10-12", 9, 0, 0},
        {"bad=10-12", 10, media_fail(CRIT_CRC), media_fail(CRIT_CRC)},
        {"bad=10-12", 12, media_fail(CRIT_CRC), media_fail(CRIT_CRC)},
        {"bad=10-12", 13, 0, 0},
        {"bad=7:11,bad=8:6", 7, media_fail(CRIT_READFAULT), media_fail(CRIT_READFAULT)},
        {"bad=7:11,bad=8:6", 8, media_fail(CRIT_SEEK), media_fail(CRIT_SEEK)},
        {"ro,bad=7", 7, media_fail(CRIT_CRC), media_fail(CRIT_WRITEPROT)},   // write protection comes first
    };
    std::string before = readall(floppy);
    for (const row &r : rows) {
        dos_reset();
        ASSERT_EQ(drive_mount('A', floppy.c_str(), r.opts, err, sizeof err), 0) << err;
        std::vector<uint8_t> buf(512);
        EXPECT_EQ(drv_read(0, r.lba, 1, buf.data()), r.rd) << r.opts << " " << r.lba;
        if (r.rd == 0) EXPECT_EQ(drv_write(0, r.lba, 1, buf.data()), r.wr) << r.opts << " " << r.lba;
        else {
            std::vector<uint8_t> z(512, 0x11);
            EXPECT_EQ(drv_write(0, r.lba, 1, z.data()), r.wr) << r.opts << " " << r.lba;
        }
    }
    // Reads and failed writes left the image as it was (the successful writes wrote back
    // what was read).
    EXPECT_EQ(readall(floppy), before);
}

TEST_F(DrivesTest, TruncatedImageEndsWithSectorNotFound) {
    // The boot record says 2880 sectors; the file holds 1000 and a half.
    run("truncate -s " + std::to_string(1000 * 512 + 256) + " " + floppy);
    ASSERT_EQ(drive_mount('C', floppy.c_str(), "fixed", err, sizeof err), 0) << err;
    EXPECT_EQ(drv_sectors(2), 2880u);
    std::vector<uint8_t> buf(1024);
    EXPECT_EQ(drv_read(2, 999, 1, buf.data()), 0);
    EXPECT_EQ(drv_read(2, 1000, 1, buf.data()), media_fail(CRIT_NOTFOUND));
    EXPECT_EQ(drv_read(2, 999, 2, buf.data()), media_fail(CRIT_NOTFOUND));
    EXPECT_EQ(drv_write(2, 1500, 1, buf.data()), media_fail(CRIT_NOTFOUND));
    EXPECT_EQ(readall(floppy).size(), 1000u * 512 + 256);   // the image did not grow
}

// A disk held in memory is laid out as the image file of its bytes would be; writes
// change the copy, never the bytes it was made from.
TEST_F(DrivesTest, MemoryDiskAsItsImageFile) {
    std::string bytes = readall(floppy).substr(0, 1000 * 512 + 256);
    ASSERT_EQ(drive_mount_memory('C', bytes.data(), bytes.size(), "fixed", err, sizeof err), 0) << err;
    EXPECT_EQ(drv_sectors(2), 2880u);      // as the boot record says; the rest is missing
    EXPECT_EQ(drv_removable(2), 0);
    std::vector<uint8_t> buf(1024), w(512, 0x5A);
    ASSERT_EQ(drv_read(2, 19, 1, buf.data()), 0);
    EXPECT_EQ(std::string((char *)buf.data(), 512), bytes.substr(19 * 512, 512));
    EXPECT_EQ(drv_read(2, 1000, 1, buf.data()), media_fail(CRIT_NOTFOUND));
    ASSERT_EQ(drv_write(2, 19, 1, w.data()), 0);
    ASSERT_EQ(drv_read(2, 19, 1, buf.data()), 0);
    EXPECT_EQ(buf[0], 0x5A);
    EXPECT_NE(bytes[19 * 512], 0x5A);

    std::string whole = readall(floppy);
    ASSERT_EQ(drive_mount_memory('A', whole.data(), whole.size(), "ro", err, sizeof err), 0) << err;
    EXPECT_EQ(drv_removable(0), 1);        // a floppy's size
    EXPECT_EQ(drv_write(0, 19, 1, w.data()), media_fail(CRIT_WRITEPROT));

    struct row { size_t len; const char *opts, *reason; };
    const row refused[] = {
        {0, "", "empty"},
        {511, "", "smaller than one sector"},
        {whole.size(), "part=1", "part=N"},
        {whole.size(), "rw", "unknown drive option"},
    };
    for (const row &r : refused) {
        dos_reset();
        EXPECT_EQ(drive_mount_memory('A', whole.data(), r.len, r.opts, err, sizeof err), 1) << r.opts;
        EXPECT_NE(strstr(err, r.reason), nullptr) << err;
        EXPECT_EQ(drv_kind(0), DRV_NONE);
    }
}

// Another program shortens the image while its pages are mapped by the read cache: the
// reads past the new end fail with "sector not found"; the program goes on.
TEST_F(DrivesTest, ImageShortenedUnderTheCache) {
    ASSERT_EQ(drive_mount('A', floppy.c_str(), "", err, sizeof err), 0) << err;
    std::vector<uint8_t> buf(512);
    ASSERT_EQ(drv_read(0, 0, 1, buf.data()), 0);          // maps the start of the image
    ASSERT_EQ(drv_read(0, 100, 1, buf.data()), 0);
    ASSERT_EQ(truncate(floppy.c_str(), 8 * 512), 0);
    EXPECT_EQ(drv_read(0, 7, 1, buf.data()), 0);
    EXPECT_EQ(drv_read(0, 100, 1, buf.data()), media_fail(CRIT_NOTFOUND));
    EXPECT_EQ(drv_read(0, 101, 1, buf.data()), media_fail(CRIT_NOTFOUND));
    EXPECT_EQ(drv_read(0, 2000, 1, buf.data()), media_fail(CRIT_NOTFOUND));
    EXPECT_EQ(drv_read(0, 3, 1, buf.data()), 0);
}

// A read away from the windows is served from a copy: a write through the drive shows at
// once, and another program's write as soon as the copy is a moment old.
TEST_F(DrivesTest, CopiedReadsShowWrites) {
    ASSERT_EQ(drive_mount('A', floppy.c_str(), "", err, sizeof err), 0) << err;
    std::vector<uint8_t> buf(512), mine(512, 'M'), theirs(512, 'T');
    ASSERT_EQ(drv_read(0, 2000, 1, buf.data()), 0);
    ASSERT_EQ(drv_read(0, 40, 1, buf.data()), 0);          // far from the last: a copy
    ASSERT_EQ(drv_write(0, 41, 1, mine.data()), 0);
    ASSERT_EQ(drv_read(0, 41, 1, buf.data()), 0);
    EXPECT_EQ(buf, mine) << "the drive's own write";
    int fd = open(floppy.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, theirs.data(), 512, 42 * 512), 512);
    close(fd);
    usleep(30 * 1000);
    ASSERT_EQ(drv_read(0, 42, 1, buf.data()), 0);
    EXPECT_EQ(buf, theirs) << "another program's write";
}

// Bytes of the process's address space mapped from a file (what the read cache holds).
uint64_t mappedfrom(const std::string &path) {
    std::string maps = readall("/proc/self/maps");
    uint64_t total = 0;
    size_t at = 0;
    while (at < maps.size()) {
        size_t end = maps.find('\n', at);
        if (end == std::string::npos) end = maps.size();
        std::string line = maps.substr(at, end - at);
        at = end + 1;
        if (line.size() < path.size() || line.compare(line.size() - path.size(), path.size(), path) != 0)
            continue;
        unsigned long long lo = 0, hi = 0;
        if (sscanf(line.c_str(), "%llx-%llx", &lo, &hi) == 2) total += hi - lo;
    }
    return total;
}

// However a drive is read (straight through, at random, two drives in turn), the read
// cache keeps only a few windows of the images mapped (reads away from the last window
// are served from small copies, not mappings).
TEST_F(DrivesTest, ReadCacheStaysBounded) {
    std::string a = mkfat(dir, "a.img", 64ull << 20, "-F 16");
    std::string b = mkfat(dir, "b.img", 64ull << 20, "-F 16");
    ASSERT_FALSE(a.empty() || b.empty());
    ASSERT_EQ(drive_mount('C', a.c_str(), "", err, sizeof err), 0) << err;
    ASSERT_EQ(drive_mount('D', b.c_str(), "ro", err, sizeof err), 0) << err;
    const uint32_t n = drv_sectors(2);
    const uint64_t bound = CACHE_WINDOWS * (CACHE_WINDOW + 2 * 4096);
    std::vector<uint8_t> buf(512);
    struct pass { const char *what; uint32_t step; bool both, mapped; };
    const pass passes[] = {
        {"every sector in order", 1, false, true},
        {"scattered", 7919, false, false},
        {"two drives in turn", 61, true, false},
    };
    for (const pass &p : passes) {
        SCOPED_TRACE(p.what);
        uint64_t most = 0;
        for (uint32_t i = 0, s = 0; i < n; i++, s = (s + p.step) % n) {
            ASSERT_EQ(drv_read(2, s, 1, buf.data()), 0) << s;
            if (p.both) {
                ASSERT_EQ(drv_read(3, n - 1 - s, 1, buf.data()), 0) << s;
            }
            if (i % 4096 == 0) most = std::max(most, mappedfrom(a) + mappedfrom(b));
        }
        most = std::max(most, mappedfrom(a) + mappedfrom(b));
        if (p.mapped) {
            EXPECT_GT(most, 0u) << "reads come from mapped windows";
        }
        EXPECT_LE(most, bound);
    }
    dos_reset();
    EXPECT_EQ(mappedfrom(a) + mappedfrom(b), 0u) << "unmounting unmaps";
}

TEST_F(DrivesTest, ReadOnlyFileOpensReadOnly) {
    if (geteuid() == 0) GTEST_SKIP() << "root can write any file";
    run("chmod 444 " + floppy);
    ASSERT_EQ(drive_mount('A', floppy.c_str(), "", err, sizeof err), 0) << err;
    EXPECT_EQ(drv_readonly(0), 1);
    char name[256];
    ASSERT_EQ(dos_drivename(0, name, sizeof name), 0);
    EXPECT_NE(std::string(name).find("read-only"), std::string::npos) << name;
}

// A block device the host has mounted (the root file system's) opens read-only and says
// so; nothing here ever writes to it.
TEST_F(DrivesTest, HostMountedDeviceOpensReadOnly) {
    std::string root = runout("awk '$5 == \"/\" { print $3 }' /proc/self/mountinfo | head -1");
    std::string dev;
    if (!root.empty()) {
        root.pop_back();
        dev = runout("grep DEVNAME= /sys/dev/block/" + root + "/uevent 2>/dev/null | cut -d= -f2");
        if (!dev.empty()) dev = "/dev/" + dev.substr(0, dev.size() - 1);
    }
    int fd = dev.empty() ? -1 : open(dev.c_str(), O_RDONLY);
    if (fd >= 0) {
        close(fd);
        ASSERT_EQ(drive_mount('C', dev.c_str(), "", err, sizeof err), 0) << err;
        EXPECT_EQ(drv_readonly(2), 1);
        char name[512];
        ASSERT_EQ(dos_drivename(2, name, sizeof name), 0);
        EXPECT_EQ(std::string(name), "device " + dev + ", read-only (mounted on the host)");
        std::vector<uint8_t> buf(512);
        EXPECT_EQ(drv_read(2, 0, 1, buf.data()), 0);
    } else {
        GTEST_SKIP() << "the root file system's device cannot be opened here";
    }
}

// A free loop device works like its image.
TEST_F(DrivesTest, LoopDeviceWorksLikeItsImage) {
    if (const char *why = vxloopskip()) GTEST_SKIP() << why;
    std::string loop = runout("losetup -f --show " + floppy + " 2>/dev/null");
    if (loop.empty()) GTEST_SKIP() << "no loop devices here";
    loop.pop_back();
    ASSERT_EQ(drive_mount('A', loop.c_str(), "", err, sizeof err), 0) << err;
    EXPECT_EQ(drv_readonly(0), 0);
    EXPECT_EQ(drv_sectors(0), 2880u);
    EXPECT_EQ(drv_removable(0), 1);                       // floppy-sized: removable
    std::vector<uint8_t> w(512, 0x6B), r(512);
    EXPECT_EQ(drv_write(0, 50, 1, w.data()), 0);
    EXPECT_EQ(drv_read(0, 50, 1, r.data()), 0);
    EXPECT_EQ(r, w);
    dos_reset();
    run("losetup -d " + loop);
    EXPECT_EQ(readbytes(floppy, 50 * 512, 512), std::string(512, '\x6B'));
}

// A loop device the host has mounted (and, where the host makes partition devices, the
// whole disk of a mounted partition) opens read-only and says why.
TEST_F(DrivesTest, MountedDevicesAreReadOnly) {
    if (const char *why = vxloopskip()) GTEST_SKIP() << why;
    struct cleanup {
        std::vector<std::string> cmds;
        ~cleanup() { for (auto it = cmds.rbegin(); it != cmds.rend(); ++it) run(*it); }
    } c;
    std::string img = dir + "/p.img", mnt = dir + "/mnt";
    // A disk with one partition from sector 2048 (type 83).
    run("truncate -s 16M " + img + " && mkdir -p " + mnt);
    uint8_t mbr[512] = {};
    uint8_t *e = mbr + 446;
    e[4] = 0x83;
    e[9] = 0x08;                                           // first sector 2048
    e[13] = 0x70;                                          // 28672 sectors
    mbr[510] = 0x55; mbr[511] = 0xAA;
    vxwritefile(dir + "/mbr.bin", std::string((char *)mbr, 512));
    run("dd if=" + dir + "/mbr.bin of=" + img + " conv=notrunc status=none");
    std::string loop = runout("losetup -f -P --show " + img + " 2>/dev/null");
    if (loop.empty()) GTEST_SKIP() << "no loop devices here";
    loop.pop_back();
    c.cmds.push_back("losetup -d " + loop);
    std::string part = loop + "p1";
    for (int i = 0; i < 25 && access(part.c_str(), F_OK) != 0; i++) usleep(20000);
    std::vector<std::string> devs = {part, loop};
    if (access(part.c_str(), F_OK) != 0) {
        part = loop;                                       // no partition devices: the whole disk
        devs = {loop};
    }
    if (run("mkfs.ext2 -q " + part + " >/dev/null 2>&1 && mount " + part + " " + mnt + " 2>/dev/null") != 0)
        GTEST_SKIP() << "cannot mount a file system here";
    c.cmds.push_back("umount " + mnt);
    run("sync");
    std::string before = readall(img);
    char name[512];
    for (const std::string &d : devs) {
        SCOPED_TRACE(d);
        dos_reset();
        ASSERT_EQ(drive_mount('C', d.c_str(), "", err, sizeof err), 0) << err;
        EXPECT_EQ(drv_readonly(2), 1);
        ASSERT_EQ(dos_drivename(2, name, sizeof name), 0);
        EXPECT_EQ(std::string(name), "device " + d + ", read-only (mounted on the host)");
        std::vector<uint8_t> buf(512, 0);
        EXPECT_EQ(drv_read(2, 2, 1, buf.data()), 0);
        EXPECT_EQ(drv_write(2, 2, 1, buf.data()), media_fail(CRIT_WRITEPROT));
    }
    dos_reset();
    EXPECT_EQ(readall(img), before);
}

TEST_F(DrivesTest, DriveNames) {
    ASSERT_EQ(drive_mount('A', floppy.c_str(), "ro", err, sizeof err), 0);
    ASSERT_EQ(drive_mount_folder('D', dir.c_str(), err, sizeof err), 0);
    ASSERT_EQ(drive_mount_demo('B', err, sizeof err), 0);
    char name[512];
    ASSERT_EQ(dos_drivename(0, name, sizeof name), 0);
    EXPECT_EQ(std::string(name), "image " + floppy + ", read-only");
    ASSERT_EQ(dos_drivename(1, name, sizeof name), 0);
    EXPECT_STREQ(name, "demo disk (in memory)");
    ASSERT_EQ(dos_drivename(3, name, sizeof name), 0);
    EXPECT_EQ(std::string(name), "folder " + dir);
    EXPECT_EQ(dos_drivename(2, name, sizeof name), DOSERR_DRIVE);
    ASSERT_EQ(dos_drivename(0, name, 8), 0);               // cut, never overrun
    EXPECT_STREQ(name, "image /");
    EXPECT_EQ(drv_kind(3), DRV_FOLDER);
    EXPECT_EQ(std::string(drv_folder(3)), dir);
    EXPECT_EQ(drv_folder(0), nullptr);
}

TEST_F(DrivesTest, DefaultDriveAndVersion) {
    ASSERT_EQ(drive_mount('A', floppy.c_str(), "", err, sizeof err), 0);
    ASSERT_EQ(drive_mount_folder('C', dir.c_str(), err, sizeof err), 0);
    EXPECT_EQ(dos_setdrive(2), 26);
    EXPECT_EQ(dos_getdrive(), 2);
    dos_setdrive(1);                       // nothing on B: the default stays
    EXPECT_EQ(dos_getdrive(), 2);
    dos_setdrive(0);
    EXPECT_EQ(dos_getdrive(), 0);
    int major = 0, minor = 0;
    dos_version(&major, &minor);
    EXPECT_EQ(major, 6);
    EXPECT_EQ(minor, 22);
}

TEST_F(DrivesTest, CriticalErrorsReachTheHandlerAndTheExtendedError) {
    ASSERT_EQ(drive_mount('B', floppy.c_str(), "notready", err, sizeof err), 0);
    calls.clear();
    EXPECT_EQ(dos_getvect24(), nullptr);
    dos_setvect24(handler);
    EXPECT_EQ(dos_getvect24(), handler);
    uint16_t avail, bps, total;
    EXPECT_EQ(dos_freespace(2, &avail, &bps, &total), 0xFFFF);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].code, CRIT_NOTREADY);
    EXPECT_EQ(calls[0].deverr & 0xFF, 1);                 // AL: the drive, 0 = A:
    EXPECT_EQ(calls[0].deverr & 0x100, 0);                // a read
    doserror e;
    dos_exterror(&e);
    EXPECT_EQ(e.code, DOSERR_NOTREADY);

    crit_raise(1, CRIT_WRITEPROT, 1);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].code, CRIT_WRITEPROT);
    EXPECT_EQ(calls[1].deverr & 0x100, 0x100);            // a write
    dos_exterror(&e);
    EXPECT_EQ(e.code, DOSERR_WRITEPROT);

    // Without a handler the call still fails and 59h still tells why.
    dos_setvect24(nullptr);
    EXPECT_EQ(dos_freespace(2, &avail, &bps, &total), 0xFFFF);
    EXPECT_EQ(calls.size(), 2u);
    dos_exterror(&e);
    EXPECT_EQ(e.code, DOSERR_NOTREADY);
    // An invalid drive is no device error: no handler, extended error 15.
    dos_setvect24(handler);
    EXPECT_EQ(dos_freespace(9, &avail, &bps, &total), 0xFFFF);
    EXPECT_EQ(calls.size(), 2u);
    dos_exterror(&e);
    EXPECT_EQ(e.code, DOSERR_DRIVE);
}

TEST_F(DrivesTest, ResetUnmountsEverything) {
    ASSERT_EQ(drive_mount('A', floppy.c_str(), "", err, sizeof err), 0);
    dos_setvect24(handler);
    dos_reset();
    EXPECT_EQ(drv_kind(0), DRV_NONE);
    EXPECT_EQ(dos_getvect24(), nullptr);
    EXPECT_EQ(drive_mount('A', floppy.c_str(), "", err, sizeof err), 0);
}

}  // namespace
