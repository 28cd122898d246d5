// Logging another drive while running: the first position, the buffers, and every
// failure leaving the previous drive as it was.
#include "fixture.h"
#include "platform/dos.h"
#include <cstring>

using namespace dtest;

namespace {

struct Relog : Disk {
    void SetUp() override
    {
        Disk::SetUp();
        setvalue("files", 0);
        setvalue("home", 0);
    }
    // block size of the far-heap block holding p
    static uint32_t blocksize(const void *p)
    {
        heapwalk w{};
        while (heap_walk(&w) == HEAP_FINE)
            if (w.used && w.addr == mem_linear(p))
                return w.size;
        return 0;
    }
};

TEST_F(Relog, FromLargeDriveToFloppy)
{
    // home, sector after
    struct { int home; uint32_t after; } rows[] = {{0, 2879}, {1, 19}};
    for (auto r : rows) {
        SCOPED_TRACE(r.home);
        dos_reset();
        mount('A', image("rf144.img", 1474560, ""));
        mount('C', image("rf100m.img", 100u << 20, "-F 16 -s 4"));
        ASSERT_EQ(first(3), LOG_DPB);
        ASSERT_EQ(diskio(SET_SECTOR, 100000, secbuf), 0);
        homesector = 5;
        setvalue("home", r.home);
        EXPECT_EQ(relog(1), 1);
        EXPECT_EQ(diskinfo.drive, 1);
        EXPECT_EQ(sector, r.after);
        EXPECT_EQ(homesector, -1);
        EXPECT_EQ(ioerror, 0);
        EXPECT_EQ(dos_getdrive(), 0);
        EXPECT_STREQ(curdir, "A:\\");
        EXPECT_EQ(nfiles, 1);
        EXPECT_EQ(ndirs, 1);
    }
}

TEST_F(Relog, SameSectorNumberWhenItExists)
{
    mount('A', image("rs144.img", 1474560, ""));
    mount('B', image("rs720.img", 737280, ""));
    ASSERT_EQ(first(1), LOG_BOOT);
    diskio(SET_SECTOR, 700, secbuf);
    uint8_t *s = secbuf, *u = undobuf, *st = storebuf;
    uint16_t farallocs = alloccounts[CNT_FARALLOC];
    EXPECT_EQ(relog(2), 1);
    EXPECT_EQ(sector, 700u);
    EXPECT_EQ(diskinfo.drive, 2);
    // the place of sector 700 on the 9-sector tracks of the new drive
    EXPECT_EQ(track, 38);
    EXPECT_EQ(head, 1);
    EXPECT_EQ(tracksec, 8);
    // same sector size: no buffer replaced (only the logging's own two blocks)
    EXPECT_EQ(secbuf, s);
    EXPECT_EQ(undobuf, u);
    EXPECT_EQ(storebuf, st);
    EXPECT_EQ(alloccounts[CNT_FARALLOC], farallocs + 2);
    EXPECT_EQ(out, "");
}

TEST_F(Relog, SectorSizeChangeReplacesBuffers)
{
    mount('A', image("rz144.img", 1474560, ""));
    mount('C', image("rz4096.img", 100u << 20, "-F 16 -S 4096 -s 1"));
    ASSERT_EQ(first(1), LOG_BOOT);
    storebuf[0] = 0x77;
    EXPECT_EQ(relog(3), 1);
    EXPECT_EQ(diskinfo.secsize, 4096);
    EXPECT_GE(blocksize(secbuf), 4096u);
    EXPECT_GE(blocksize(undobuf), 4096u);
    EXPECT_GE(blocksize(storebuf), 4096u);
    EXPECT_EQ(storebuf[0], 0);              // the stored sector is gone
    // the new buffers hold a whole sector of the new drive
    EXPECT_EQ(diskio(SET_SECTOR, 30, secbuf), 0);
    EXPECT_EQ(memcmp(secbuf, readbytes(tmp() + "/rz4096.img", 30 * 4096, 4096).data(), 4096), 0);
    EXPECT_EQ(memcmp(secbuf, undobuf, 4096), 0);
    // and back
    EXPECT_EQ(relog(1), 1);
    EXPECT_EQ(diskinfo.secsize, 512);
    EXPECT_EQ(sector, 30u);
}

TEST_F(Relog, AbsentBuffersStayAbsent)
{
    mount('A', image("ra144.img", 1474560, ""));
    mount('C', image("ra4096.img", 100u << 20, "-F 16 -S 4096 -s 1"));
    ASSERT_EQ(first(1), LOG_BOOT);
    freep(undobuf);
    freep(storebuf);
    undobuf = storebuf = nullptr;
    EXPECT_EQ(relog(3), 1);
    EXPECT_EQ(undobuf, nullptr);
    EXPECT_EQ(storebuf, nullptr);
}

// The note is printed before the buffers are replaced; the test uses it to take all
// the memory that is left, so the larger sector buffer cannot be had.
TEST_F(Relog, FailedReallocationEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    mount('A', image("rr144.img", 1474560, ""));
    mount('C', image("rr4096.img", 100u << 20, "-F 16 -S 4096 -s 1"), "noioctl");
    ASSERT_EQ(first(1), LOG_BOOT);
    echoerr = 1;
    onprint = [](const std::string &text) {
        if (text.find("ramdrive") != std::string::npos)
            while (heap_alloc(256))
                ;
    };
    EXPECT_EXIT(relog(3), ::testing::ExitedWithCode(3),
                "DPB not supported \\(ramdrive\\?\\)\nReallocation Failure\\.\n"
                "Sorry, but I am too confused to continue\\.\\.\\.\n");
}

// A fixed drive whose boot record claims fewer sectors than its system area, or more
// clusters than 16 bits number, still logs: the counts wrap, the user gets in.
TEST_F(Relog, DamagedFixedBootRecordsLog)
{
    // name, total sectors at 0x13 and 0x20, highest cluster (287 sectors of system area)
    struct { const char *name; uint16_t small; uint32_t big; uint16_t maxclust; } rows[] = {
        {"nodata", 20, 0, (uint16_t)(20 - 287 + 1)},
        {"toomany", 0, 200000, (uint16_t)(200000 - 287 + 1)},
    };
    for (auto &r : rows) {
        SCOPED_TRACE(r.name);
        dos_reset();
        mount('C', image("rkeep.img", 16u << 20, "-F 16"));
        ASSERT_EQ(first(3), LOG_DPB);
        std::string p = image(std::string("rd") + r.name + ".img", 16u << 20, "-F 16 -s 1");
        ASSERT_EQ(le16(bootof(p), 0x0E) + 2 * le16(bootof(p), 0x16) + 32, 287);
        vxpatch(p, 0x13, bytes16(r.small));
        std::string big;
        for (int i = 0; i < 4; i++)
            big += (char)(r.big >> 8 * i);
        vxpatch(p, 0x20, big);
        mount('D', p, "fixed");
        noerror();
        EXPECT_EQ(relog(4), 1);
        EXPECT_EQ(lasterr.code, -1);
        EXPECT_EQ(diskinfo.drive, 4);
        EXPECT_EQ(diskinfo.maxclust, r.maxclust);
    }
}

// Every failed logging leaves the drive, its layout and the position as they were.
TEST_F(Relog, FailuresKeepThePreviousDrive)
{
    // name, drive letter, how it is mounted (image options, or folder), code, shown
    struct row { const char *name; char letter; const char *opts; int patchat;
                 std::string patch; int code; const char *shown; };
    const row rows[] = {
        {"notready", 'A', "notready", -1, "", 2, "Drive Not Ready "},
        {"folder", 'F', nullptr, -1, "", 17, "Can not Log network drives "},
        {"unreadable", 'A', "bad=0", -1, "", 4, "Data Error (CRC) "},
        {"unreadablefixed", 'D', "fixed,bad=0", -1, "", 4, "Data Error (CRC) "},
        {"invalid", 'A', "noioctl", 0, "\x12", 16, "BOOT sector invalid "},
        {"exterror", 'A', "noioctl,bad=0:12", -1, "", 0x1F, "DOS error code:  1Fh"},
        {"nothing", 'Q', "", -1, "", 15, "Invalid Disk Change "},
        {"clust64k", 'D', "fixed", 0x0D, std::string(1, (char)128), 7, "Unknown Media Type "},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        dos_reset();
        mount('C', image("rkeep.img", 16u << 20, "-F 16"));
        ASSERT_EQ(first(3), LOG_DPB);
        if (!r.opts) {
            mountfolder(r.letter, tmp());
        } else if (r.letter != 'Q') {
            bool fixed = strstr(r.opts, "fixed") != nullptr;
            std::string p = image(std::string("rk") + r.name + ".img",
                                  fixed ? 16u << 20 : 1474560, fixed ? "-F 16 -s 1" : "");
            if (r.patchat >= 0)
                vxpatch(p, r.patchat, r.patch);
            mount(r.letter, p, r.opts);
        }
        diskio(SET_SECTOR, 1000, secbuf);
        diskio(SET_SECTOR, 1234, secbuf);
        drivemodel before = diskinfo;
        uint8_t *s = secbuf;
        noerror();
        out.clear();
        redisplay = 1;
        EXPECT_EQ(relog(r.letter - 'A' + 1), 0);
        EXPECT_EQ(memcmp(&diskinfo, &before, sizeof before), 0);
        EXPECT_EQ(sector, 1234u);
        EXPECT_EQ(prevsector, 1000u);
        EXPECT_EQ(redisplay, 0);
        EXPECT_EQ(secbuf, s);
        EXPECT_EQ(dos_getdrive(), 2);
        EXPECT_EQ(lasterr.code, r.code);
        EXPECT_STREQ(lasterr.name, "diskio");
        showerr(0);
        EXPECT_EQ(out, r.shown);
        // the previous drive still reads
        EXPECT_EQ(diskio(MOVE_SECTOR, 1, secbuf), 0);
        EXPECT_EQ(sector, 1235u);
    }
}

} // namespace
