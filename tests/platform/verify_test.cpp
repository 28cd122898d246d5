// Read-back verify of sector writes: writes that a faulty drive puts one sector off or
// loses are the critical error "write fault", for the flushed writes of the editor and for
// the file system's puts; noverify lets them pass; an image on tmpfs, where the host
// refuses direct reads, is verified too.
#include "dosfixture.h"
#include "platform/dos.h"
#include "platform/dos/drives.h"
#include "platform/dos/drives_table.h"
#include "platform/media/readback.h"
#include "support/images.h"

#include <gtest/gtest.h>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace {

const unsigned SEC = 512;

struct VerifyTest : cleandos {
    std::string img, before;
    void SetUp() override {
        cleandos::SetUp();
        img = mkfat(dir, "a.img", 1474560, "");
        ASSERT_FALSE(img.empty());
        before = readall(img);
    }
};

TEST_F(VerifyTest, FaultyWritesAreWriteFaults) {
    const uint32_t last = 2879;
    struct row {
        const char *opts;
        bool put;                  // the file system's unflushed put, else a flushed write
        uint32_t lba;
        int rc;
        long landed;               // the sector that holds the bytes afterwards, or -1
    };
    const row rows[] = {
        {"", false, 25, MEDIA_OK, 25},
        {"", true, 25, MEDIA_OK, 25},
        {"wfault=shift", false, 25, MEDIA_WRITEFAULT, 26},
        {"wfault=shift", true, 25, MEDIA_WRITEFAULT, 26},
        {"wfault=shift", false, last, MEDIA_WRITEFAULT, last - 1},   // no sector after it
        {"wfault=drop", false, 25, MEDIA_WRITEFAULT, -1},
        {"wfault=drop", true, 25, MEDIA_WRITEFAULT, -1},
        {"wfault=shift,noverify", false, 25, MEDIA_OK, 26},          // nobody looks
        {"wfault=drop,noverify", false, 25, MEDIA_OK, -1},
    };
    std::string data(SEC, 'V');
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.opts) + (r.put ? " put" : " write") + " " + std::to_string(r.lba));
        vxwritefile(img, before);
        dos_reset();
        ASSERT_EQ(drive_mount('A', img.c_str(), r.opts, err, sizeof err), 0) << err;
        int rc = r.put ? drv_put(0, r.lba, 1, data.data()) : drv_write(0, r.lba, 1, data.data());
        if (r.put && rc == MEDIA_OK) rc = drv_sync(0);
        EXPECT_EQ(rc, r.rc);
        dos_reset();
        std::string want = before;
        if (r.landed >= 0) want.replace((size_t)r.landed * SEC, SEC, data);
        EXPECT_TRUE(readall(img) == want) << "the bytes did not land where expected";
    }
}

// The puts between two flushes are read back at the flush: a sector put twice is held
// as last put (no fault for the bytes it held before), and a fault anywhere in a run of
// sectors, or in one of several runs, fails the flush.
TEST_F(VerifyTest, ThePutsOfOneFlushAreCheckedTogether) {
    struct put { uint32_t lba, count; char fill; };
    struct row {
        const char *opts;
        std::vector<put> puts;
        int rc;
    };
    const row rows[] = {
        {"", {{40, 4, 'a'}, {41, 1, 'b'}, {60, 2, 'c'}}, MEDIA_OK},
        {"", {{40, 4, 'a'}, {45, 1, 'd'}, {44, 1, 'e'}, {41, 2, 'b'}, {39, 1, 'f'}}, MEDIA_OK},
        {"wfault=shift", {{40, 4, 'a'}, {45, 1, 'd'}, {44, 1, 'e'}}, MEDIA_WRITEFAULT},
        {"wfault=shift", {{40, 4, 'a'}}, MEDIA_WRITEFAULT},
        {"wfault=drop", {{40, 1, 'a'}, {60, 8, 'c'}}, MEDIA_WRITEFAULT},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.opts);
        vxwritefile(img, before);
        dos_reset();
        ASSERT_EQ(drive_mount('A', img.c_str(), r.opts, err, sizeof err), 0) << err;
        std::string want = before;
        for (const put &p : r.puts) {
            std::string data((size_t)p.count * SEC, p.fill);
            ASSERT_EQ(drv_put(0, p.lba, p.count, data.data()), MEDIA_OK);
            want.replace((size_t)p.lba * SEC, data.size(), data);
        }
        EXPECT_EQ(drv_sync(0), r.rc);
        EXPECT_EQ(drv_sync(0), MEDIA_OK) << "a fault is reported once";
        dos_reset();
        if (r.rc == MEDIA_OK) {
            EXPECT_TRUE(readall(img) == want);
        }
    }
}

// A write of the bytes the sector already holds is what the medium holds afterwards,
// lost or not: the check is on the bytes.
TEST_F(VerifyTest, ALostWriteOfTheSameBytesIsNoFault) {
    ASSERT_EQ(drive_mount('A', img.c_str(), "wfault=drop", err, sizeof err), 0) << err;
    std::string same = readbytes(img, 19 * SEC, SEC);
    EXPECT_EQ(drv_write(0, 19, 1, same.data()), MEDIA_OK);
}

// A write fault inside a DOS call goes to the critical-error handler as code 10.
TEST_F(VerifyTest, AFaultInAFileWriteReachesTheHandler) {
    static int codes;
    codes = 0;
    dos_setvect24([](uint16_t, uint16_t code, void *) {
        if (code == CRIT_WRITEFAULT) codes++;
        return 3;
    });
    ASSERT_EQ(drive_mount('A', img.c_str(), "wfault=drop", err, sizeof err), 0) << err;
    int h = -1;
    int rc = dos_create("A:\\F.TXT", 0, &h);
    if (rc == 0) {
        uint16_t done = 0;
        rc = dos_write(h, "data", 4, &done);
        rc |= dos_close(h);
    }
    EXPECT_NE(rc, 0);
    EXPECT_GT(codes, 0);
    dos_setvect24(nullptr);
}

// A long stretch is read back in pieces: a difference is found in whichever piece it
// lies, also in a part that spans two pieces, and an unaligned start is no difference.
TEST_F(VerifyTest, ALongStretchIsComparedToItsLastByte) {
    const size_t MB = 1u << 20, off = 3 * SEC, n = 2 * MB + MB / 2;
    std::string file = dir + "/long.img", bytes(3 * MB, 0);
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = (char)(i * 7 + i / 4099);
    vxwritefile(file, bytes);
    const long none = -1;
    for (long wrong : {none, 0L, (long)(MB - 5), (long)(MB + 100), (long)(n - 1)}) {
        SCOPED_TRACE(wrong);
        std::string want = bytes.substr(off, n);
        if (wrong != none) want[(size_t)wrong] ^= 1;
        const uint8_t *w = reinterpret_cast<const uint8_t *>(want.data());
        const size_t cut[] = {0, MB - 64, MB - 64 + MB / 4, n};   // the middle part spans a piece end
        std::vector<verifypart> with;
        for (int i = 0; i < 3; i++) with.push_back({cut[i], cut[i + 1] - cut[i], w + cut[i]});
        disk dk;
        int fd = open(file.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        disk_attach(dk, fd);
        dk.length = disk_size(dk);
        EXPECT_EQ(disk_verifyparts(dk, off, n, with.data(), with.size()), wrong == none ? MEDIA_OK : MEDIA_WRITEFAULT);
        disk_close(dk);
    }
}

TEST_F(VerifyTest, DriveOptions) {
    drvopts o;
    ASSERT_EQ(drvopts_parse("noverify,wfault=shift", &o, err, sizeof err), 0) << err;
    EXPECT_EQ(o.noverify, 1);
    EXPECT_EQ(o.wfault, WFAULT_SHIFT);
    ASSERT_EQ(drvopts_parse("wfault=drop", &o, err, sizeof err), 0) << err;
    EXPECT_EQ(o.wfault, WFAULT_DROP);
    EXPECT_EQ(drvopts_parse("wfault=twice", &o, err, sizeof err), 1);
    EXPECT_NE(std::strstr(err, "shift or drop"), nullptr) << err;
}

// tmpfs refuses O_DIRECT: the read-back takes the other way there, and still tells.
TEST_F(VerifyTest, AnImageOnTmpfs) {
    struct statfs fs;
    if (statfs("/dev/shm", &fs) != 0 || fs.f_type != 0x01021994 /* tmpfs */)
        GTEST_SKIP() << "no tmpfs at /dev/shm";
    std::string shm = "/dev/shm/vxverify-" + std::to_string(getpid()) + ".img";
    std::string data(SEC, 'T');
    for (const char *opts : {"", "wfault=shift"}) {
        SCOPED_TRACE(opts);
        dos_reset();
        vxwritefile(shm, before);
        ASSERT_EQ(drive_mount('A', shm.c_str(), opts, err, sizeof err), 0) << err;
        EXPECT_EQ(drv_write(0, 30, 1, data.data()), *opts ? MEDIA_WRITEFAULT : MEDIA_OK);
        EXPECT_EQ(readbytes(shm, (*opts ? 31 : 30) * SEC, SEC), data);
    }
    dos_reset();
    unlink(shm.c_str());
}

}  // namespace
