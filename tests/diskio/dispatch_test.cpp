// The sector I/O dispatcher on real images: requests, bounds, wraps, transfers.
#include "fixture.h"
#include <cstring>

using namespace dtest;

namespace {

// Sends requests through diskio to drives backed by image files and checks the result together
// with the shared state it changes, such as sector, prevsector, ioerror, redisplay and lasterr.
// SetUp writes each sector's number into its first two bytes, so mark can tell from secbuf which
// sector was really read; sector 0 keeps its boot record and carries no number. The drive must be
// logged before sectors are used, and first also takes the buffers. Tests that need other mount
// options reset DOS, mount the same image again and log it themselves.
struct Dispatch : Disk {
    std::string path;
    void SetUp() override
    {
        Disk::SetUp();
        path = image("d144.img", 1474560, "");
        // a recognisable byte at the start of every sector
        std::string data = vxreadfile(path);
        // The 1,474,560 bytes are 2880 sectors of 512. The low byte comes first: sector 300,
        // 0x012C, is stored as 2C 01.
        for (uint32_t s = 1; s < 2880; s++)
            data[s * 512] = (char)(s & 0xFF), data[s * 512 + 1] = (char)(s >> 8);
        path = tmp() + "/d144mark.img";
        vxwritefile(path, data);
        mount('A', path, "");
        ASSERT_EQ(first(1), LOG_BOOT);
    }
    uint16_t mark() const { return (uint16_t)(secbuf[0] | secbuf[1] << 8); }
};

TEST_F(Dispatch, SetSectorBounds)
{
    // target, result, sector after
    struct { int32_t to; int result; uint32_t after; } rows[] = {
        {2879, 0, 2879}, {2880, 18, 2879}, {-1, 18, 2879}, {0x7FFFFFFF, 18, 2879},
        {5, 0, 5}, {0, 0, 0},
    };
    for (auto r : rows) {
        // Taken before the call: a successful move must put it in prevsector, a refused one must
        // leave it in sector.
        uint32_t prev = sector;
        redisplay = 0;
        EXPECT_EQ(diskio(SET_SECTOR, r.to, secbuf), r.result) << r.to;
        EXPECT_EQ(sector, r.after) << r.to;
        if (r.result) {
            EXPECT_EQ(lasterr.code, 18);
            EXPECT_STREQ(lasterr.message, "Sector out of bounds (oh oh...)");
            EXPECT_EQ(redisplay, 0);
            EXPECT_EQ(sector, prev);
            EXPECT_EQ(ioerror, 0) << "a refused move marks no sector bad";
        } else {
            EXPECT_EQ(prevsector, prev);
            EXPECT_EQ(redisplay, 1);
            if (r.to) {
                EXPECT_EQ(mark(), r.to);
            }
        }
    }
}

// The sum is brought back into 0 to 2879 by one disk length: 2870 + 20 = 2890 becomes 10, and 5 -
// 2880 = -2875 becomes 5. A move by a whole disk ends where it began.
TEST_F(Dispatch, MoveWrapsOnce)
{
    // from, by, to
    struct { uint32_t from; int32_t by; uint32_t to; } rows[] = {
        {0, -1, 2879}, {2879, 1, 0}, {10, 5, 15}, {10, -5, 5}, {2870, 20, 10},
        {5, -2880, 5}, {5, 2880, 5}, {0, 2879, 2879},
    };
    for (auto r : rows) {
        ASSERT_EQ(diskio(SET_SECTOR, r.from, secbuf), 0);
        EXPECT_EQ(diskio(MOVE_SECTOR, r.by, secbuf), 0) << r.from << " " << r.by;
        EXPECT_EQ(sector, r.to) << r.from << " " << r.by;
        EXPECT_EQ(prevsector, r.from);
        if (r.to) {
            EXPECT_EQ(mark(), r.to);
        }
    }
    // the physical place follows the move
    diskio(SET_SECTOR, 2879, secbuf);
    // With 18 sectors on each of 2 heads, a track number covers 36: 2879 = 79 * 36 + 35, and 35 is
    // the 18th sector of head 1, counted from 1.
    EXPECT_EQ(track, 79);
    EXPECT_EQ(head, 1);
    EXPECT_EQ(tracksec, 18);
}

TEST_F(Dispatch, ReadCurrentOrExplicit)
{
    diskio(SET_SECTOR, 40, secbuf);
    // Emptied so that 40 can come only from the new read, not from the move before it.
    memset(secbuf, 0, 512);
    EXPECT_EQ(diskio(READ_SECTOR, -1, secbuf), 0);
    EXPECT_EQ(mark(), 40);
    EXPECT_EQ(diskio(READ_SECTOR, 77, secbuf), 0);
    EXPECT_EQ(mark(), 77);
    EXPECT_EQ(sector, 40u);
    // undobuf follows the sector buffer, not other buffers read
    EXPECT_EQ(undobuf[0], 77);
    auto *other = (uint8_t *)alloc(1, 512);
    EXPECT_EQ(diskio(READ_SECTOR, 9, other), 0);
    EXPECT_EQ(other[0], 9);
    EXPECT_EQ(undobuf[0], 77);
    freep(other);
}

TEST_F(Dispatch, RequestsOutsideTheTable)
{
    for (int req : {0x00, 0x02, 0x03, 0x05, 0x100, -1}) {
        // Both values of the flag are tried, since a flag wrongly set or wrongly cleared would
        // each show with only one of them.
        for (int bad : {0, 1}) {
            noerror();
            ioerror = bad;
            EXPECT_EQ(diskio(req, 0, secbuf), 3) << req;
            EXPECT_EQ(lasterr.code, 3);
            EXPECT_STREQ(lasterr.message, "Unknown Command");
            EXPECT_EQ(ioerror, bad) << "nothing was transferred: the flag stays";
        }
    }
}

TEST_F(Dispatch, SaveMoveRestore)
{
    diskio(SET_SECTOR, 100, secbuf);
    EXPECT_EQ(diskio(SAVE_POSITION, 0, nullptr), 0);
    diskio(MOVE_SECTOR, 1, secbuf);
    // After a second move prevsector is 101, so a restore that merely went back one step would
    // miss 100.
    diskio(MOVE_SECTOR, 1, secbuf);
    EXPECT_EQ(mark(), 102);
    redisplay = 0;
    EXPECT_EQ(diskio(RESTORE_POSITION, 0, nullptr), 0);
    EXPECT_EQ(sector, 100u);
    EXPECT_EQ(redisplay, 1);
    EXPECT_EQ(mark(), 102);          // nothing read
    // the physical place is that of sector 100 again
    EXPECT_EQ(track, 2);
    // 100 = 2 * 36 + 28; the 18 sectors of head 0 leave 10, which is the 11th sector of head 1.
    EXPECT_EQ(head, 1);
    EXPECT_EQ(tracksec, 11);
}

TEST_F(Dispatch, WriteGoesToTheImage)
{
    diskio(SET_SECTOR, 200, secbuf);
    memcpy(secbuf + 2, "WRITTEN", 7);
    EXPECT_EQ(diskio(WRITE_SECTOR, -1, secbuf), 0);
    EXPECT_EQ(vxreadfile(path).substr(200 * 512 + 2, 7), "WRITTEN");
    // Puts what secbuf holds from sector 200 into sector 201; the current sector does not move.
    EXPECT_EQ(diskio(WRITE_SECTOR, 201, secbuf), 0);
    EXPECT_EQ(vxreadfile(path).substr(201 * 512 + 2, 7), "WRITTEN");
    EXPECT_EQ(sector, 200u);
}

TEST_F(Dispatch, WriteToReadOnlyIsWriteProtected)
{
    dos_reset();
    mount('A', path, "ro");
    ASSERT_EQ(diskio(LOG_DRIVE, 1, nullptr), LOG_BOOT);
    std::string before = vxreadfile(path);
    diskio(SET_SECTOR, 300, secbuf);
    secbuf[5] ^= 0xFF;
    // The code of this error is 0, so the result is 10 instead: a result of 0 would read as
    // success.
    EXPECT_EQ(diskio(WRITE_SECTOR, -1, secbuf), 10);
    EXPECT_EQ(lasterr.code, 0);
    EXPECT_STREQ(lasterr.message, "Write Protected Disk");
    EXPECT_EQ(ioerror, 1);
    EXPECT_EQ(vxreadfile(path), before);
    showerr(0);
    EXPECT_EQ(out, "Write Protected Disk ");
}

TEST_F(Dispatch, FailedReadKeepsTheNewSector)
{
    dos_reset();
    mount('A', path, "bad=500-501");
    ASSERT_EQ(diskio(LOG_DRIVE, 1, nullptr), LOG_BOOT);
    diskio(SET_SECTOR, 499, secbuf);
    EXPECT_EQ(ioerror, 0);
    EXPECT_EQ(diskio(MOVE_SECTOR, 1, secbuf), 4);
    EXPECT_EQ(sector, 500u);
    EXPECT_EQ(ioerror, 1);
    EXPECT_STREQ(lasterr.message, "Data Error (CRC)");
    EXPECT_STREQ(lasterr.label, "diskio");
    EXPECT_EQ(diskio(SET_SECTOR, 2880, secbuf), 18);
    EXPECT_EQ(ioerror, 1) << "a refused move leaves the bad mark of the sector on show";
    // 500 + 2 is 502, the first sector past the bad range; a good read clears the mark.
    EXPECT_EQ(diskio(MOVE_SECTOR, 2, secbuf), 0);
    EXPECT_EQ(ioerror, 0);
}

// 65,536 sectors of 512 bytes are 32 MiB: the large-partition form. One less is not.
TEST(Threshold, ThirtyTwoMebibytes)
{
    // sectors, bigdisk
    struct { uint32_t n; int big; const char *opts; } rows[] = {
        {65536, 1, "fixed"}, {65535, 0, "fixed"}, {65536, 1, "floppy"}, {65535, 0, "floppy"},
        {65536, 1, "noioctl"},
    };
    for (auto r : rows) {
        vxreset();
        cprint = capprint;
        std::string p = image("t" + std::to_string(r.n) + ".img", (uint64_t)r.n * 512, "-F 16");
        // Offset 0x13 of the boot record holds the 16-bit sector count; 65535 still fits there,
        // 65536 does not.
        if (r.n < 65536)                         // mkfs.fat rounds to whole tracks
            vxpatch(p, 0x13, bytes16((uint16_t)r.n));
        // Marks the last sector, so that reading it back shows the drive can be reached to its
        // very end.
        vxpatch(p, (uint64_t)(r.n - 1) * 512, "LAST");
        mount('C', p, r.opts);
        int res = diskio(LOG_DRIVE, 3, nullptr);
        ASSERT_LT(res, 0) << r.n << " " << r.opts << " " << (lasterr.message ? lasterr.message : "");
        EXPECT_EQ(diskinfo.bigdisk, r.big) << r.n << " " << r.opts;
        EXPECT_EQ(diskinfo.nsectors, r.n);
        secbuf = (uint8_t *)alloc(1, 512);
        ASSERT_EQ(diskio(SET_SECTOR, (int32_t)(r.n - 1), secbuf), 0) << r.n << " " << r.opts;
        EXPECT_EQ(std::string((char *)secbuf, 4), "LAST");
        dos_reset();
    }
}

} // namespace
