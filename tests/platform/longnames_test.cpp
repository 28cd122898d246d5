// The long-name services (7139h, 716Ch, 7143h) on a folder drive, the make-directory
// service (39h) and the file time set through a handle (5701h) on both kinds of drive.
#include "platform/dos.h"
#include "platform/machine.h"
#include "support/images.h"
#include "support/machine.h"
#include "support/session.h"

#include <gtest/gtest.h>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Calls the DOS services directly and checks their effect through the host's own file functions,
// so that a wrong answer from the services cannot hide itself. SetUp mounts a temporary folder as
// C: holding a subdirectory and two symlinks that lead to a second folder outside it, and makes C:
// the current drive. The tests then create, replace, date and refuse names there, and one mounts a
// floppy image as A: for comparison. The folder outside is the witness: its one file must keep its
// text and gain no neighbours.
struct LongNames : vxmachine {
    std::string outside;
    void SetUp() override {
        vxmachine::SetUp();
        dir = vxtempdir() + "/c";
        outside = vxtempdir();
        ASSERT_EQ(run("mkdir -p '" + dir + "/sub'"), 0);
        vxwritefile(outside + "/secret.txt", "outside the folder");
        ASSERT_EQ(symlink(outside.c_str(), (dir + "/out").c_str()), 0);
        ASSERT_EQ(symlink((outside + "/secret.txt").c_str(), (dir + "/pw.txt").c_str()), 0);
        ASSERT_EQ(drive_mount_folder('C', dir.c_str(), err, sizeof err), 0) << err;
        dos_setdrive(2);
    }
    // A missing file gives -1, which cannot match the times expected here.
    time_t mtime(const std::string &path) {
        struct stat st;
        return stat(path.c_str(), &st) == 0 ? st.st_mtime : -1;
    }
};

// The local time of a DOS date and time, as the host keeps it.
time_t localof(int y, int mo, int d, int h, int mi, int s) {
    // tm counts years from 1900 and months from 0, so 2023 and 7 go in as 123 and 6. A tm_isdst of
    // -1 lets mktime work out summer time itself; 0 would put a July time an hour off in zones
    // that have it.
    struct tm tm {};
    tm.tm_year = y - 1900, tm.tm_mon = mo - 1, tm.tm_mday = d, tm.tm_hour = h, tm.tm_min = mi, tm.tm_sec = s;
    tm.tm_isdst = -1;
    return mktime(&tm);
}

// Packed as DOS does: years since 1980, month and day give 43, 7, 14 or 56EEh; hours, minutes and
// half seconds give 13, 45, 15 or 6DAFh. Only even seconds can be held, hence the 30.
const uint16_t DATE = (2023 - 1980) << 9 | 7 << 5 | 14, TIME = 13 << 11 | 45 << 5 | 30 / 2;

TEST_F(LongNames, CreateReplaceAndTheTimeOnClose) {
    int h, took = 0;
    const char *name = "C:\\sub\\A long name, é 日本.txt";
    ASSERT_EQ(dos_lfnopen(name, OPEN_RDWR, 0, LFN_CREATE, &h, &took), 0);
    EXPECT_EQ(took, LFN_CREATED);
    uint16_t n;
    ASSERT_EQ(dos_write(h, "recovered", 9, &n), 0);
    ASSERT_EQ(dos_setftime(h, DATE, TIME), 0);
    // A write moves the host file's time to the present, so this one after the time was set proves
    // that closing the handle still leaves the chosen time.
    ASSERT_EQ(dos_write(h, "!", 1, &n), 0);         // the time set still holds at close
    ASSERT_EQ(dos_close(h), 0);
    std::string host = dir + "/sub/A long name, é 日本.txt";
    EXPECT_EQ(vxreadfile(host), "recovered!");
    EXPECT_EQ(mtime(host), localof(2023, 7, 14, 13, 45, 30));
    // The rows run in order on one file, each starting from what the last one left: the text
    // survives a refused create and a plain open, then the third row empties it. The last combines
    // two actions that exclude each other and is refused.
    struct { uint16_t action; int rc, took; const char *after; } rows[] = {
        {LFN_CREATE, DOSERR_EXISTS, 0, "recovered!"},
        {LFN_OPEN | LFN_CREATE, 0, LFN_OPENED, "recovered!"},
        {LFN_TRUNCATE | LFN_CREATE, 0, LFN_REPLACED, ""},
        {LFN_OPEN | LFN_TRUNCATE, DOSERR_FUNCTION, 0, ""},
    };
    for (auto &r : rows) {
        // Cleared each round, so a refused call must leave it at 0 and not show the action of the
        // row before.
        took = 0;
        int rc = dos_lfnopen(name, OPEN_READ, 0, r.action, &h, &took);
        EXPECT_EQ(rc, r.rc) << r.action;
        EXPECT_EQ(took, r.took) << r.action;
        if (rc == 0) dos_close(h);
        EXPECT_EQ(vxreadfile(host), r.after) << r.action;
    }
    EXPECT_EQ(dos_lfnopen("C:\\sub\\missing one.txt", OPEN_READ, 0, LFN_OPEN, &h, &took), DOSERR_NOFILE);
    uint16_t attr = 0;
    EXPECT_EQ(dos_lfngetattr(name, &attr), 0);
    // Bit 10h marks a directory: clear for the file, set for SUB below.
    EXPECT_EQ(attr & 0x10, 0);
    EXPECT_EQ(dos_lfngetattr("C:\\sub", &attr), 0);
    EXPECT_EQ(attr & 0x10, 0x10);
    EXPECT_EQ(dos_lfngetattr("C:\\none here", &attr), DOSERR_NOFILE);
}

TEST_F(LongNames, DirectoriesAndTheirTimes) {
    ASSERT_EQ(dos_lfnmkdir("C:\\Old Folder"), 0);
    EXPECT_EQ(dos_lfnmkdir("C:\\Old Folder"), DOSERR_ACCESS);
    // A missing parent is told apart from a name already taken, which gives the access error
    // above.
    EXPECT_EQ(dos_lfnmkdir("C:\\No such\\Inner"), DOSERR_NOPATH);
    // The host's directory is in lower case, so this also needs the match to ignore case. The
    // relative path below starts from here.
    ASSERT_EQ(dos_chdir("SUB"), 0);
    ASSERT_EQ(dos_lfnmkdir("..\\Old Folder\\Inner one"), 0);          // from the current directory
    // Set after the inner directory is made, because adding an entry changes the parent's time on
    // the host.
    EXPECT_EQ(dos_lfnsettime("C:\\Old Folder", DATE, TIME), 0);
    EXPECT_EQ(mtime(dir + "/Old Folder"), localof(2023, 7, 14, 13, 45, 30));
    struct stat st;
    EXPECT_EQ(stat((dir + "/Old Folder/Inner one").c_str(), &st), 0);
    // 39h: the 8.3 services' own
    ASSERT_EQ(dos_mkdir("C:\\NEWDIR"), 0);
    EXPECT_EQ(dos_mkdir("C:\\NEWDIR"), DOSERR_ACCESS);
    EXPECT_EQ(stat((dir + "/NEWDIR").c_str(), &st), 0);
}

// Whatever a name holds, nothing is made or opened outside the folder.
TEST_F(LongNames, NamesNeverLeaveTheFolder) {
    // lands is the name expected directly inside the folder, or null where the call must fail. The
    // control-character row splits its string because the hex escape would otherwise swallow the
    // b.
    struct { const char *path; int rc; const char *lands; } rows[] = {
        {"C:\\..\\..\\escape one.txt", 0, "escape one.txt"},         // .. stops at the folder
        {"C:\\sub\\..\\..\\..\\escape two.txt", 0, "escape two.txt"},
        {"C:\\out\\new.txt", DOSERR_NOPATH, nullptr},                // a link that leads out
        {"C:\\pw.txt", DOSERR_ACCESS, nullptr},                       // ... at the last name
        {"C:\\a:b.txt", DOSERR_NOPATH, nullptr},
        {"C:\\a\x01" "b.txt", DOSERR_NOPATH, nullptr},
        {"C:\\what?.txt", DOSERR_NOPATH, nullptr},
        {"C:\\", DOSERR_ACCESS, nullptr},
        {"C:\\..", DOSERR_ACCESS, nullptr},
    };
    for (auto &r : rows) {
        int h, took;
        // Create with truncate would replace an existing file, so following the pw.txt link would
        // empty the file outside, which is read again after the loop.
        int rc = dos_lfnopen(r.path, OPEN_RDWR, 0, LFN_CREATE | LFN_TRUNCATE, &h, &took);
        EXPECT_EQ(rc, r.rc) << r.path;
        if (rc == 0) {
            dos_close(h);
            EXPECT_EQ(access((dir + "/" + r.lands).c_str(), F_OK), 0) << r.path;
        }
    }
    EXPECT_EQ(vxreadfile(outside + "/secret.txt"), "outside the folder");
    // grep turns the count into an exit code: the outside folder must still hold exactly one
    // entry, hidden ones included.
    EXPECT_EQ(run("ls -A '" + outside + "' | wc -l | grep -qx 1"), 0);
    EXPECT_EQ(dos_lfnmkdir("C:\\out\\made"), DOSERR_NOPATH);
    EXPECT_EQ(dos_lfnsettime("C:\\pw.txt", DATE, TIME), DOSERR_ACCESS);
}

// An image drive keeps 8.3 names: its long-name services say so; 5701h and 39h work.
TEST_F(LongNames, ImageDrives) {
    // Placed beside the mounted folder, not inside it, so C: does not show it.
    std::string img = vxmkfat(dir + "/..", "f.img", 1474560, "");
    ASSERT_EQ(drive_mount('A', img.c_str(), "", err, sizeof err), 0) << err;
    int h, took;
    EXPECT_EQ(dos_lfnopen("A:\\A long name.txt", OPEN_RDWR, 0, LFN_CREATE, &h, &took), LFN_UNSUPPORTED);
    EXPECT_EQ(dos_lfnmkdir("A:\\Long dir"), LFN_UNSUPPORTED);
    ASSERT_EQ(dos_mkdir("A:\\SAVED"), 0);
    ASSERT_EQ(dos_create("A:\\SAVED\\F.TXT", 0, &h), 0);
    uint16_t n;
    ASSERT_EQ(dos_write(h, "x", 1, &n), 0);
    ASSERT_EQ(dos_setftime(h, DATE, TIME), 0);
    ASSERT_EQ(dos_close(h), 0);
    // a handle that only reads cannot set it
    ASSERT_EQ(dos_open("A:\\SAVED\\F.TXT", OPEN_READ, &h), 0);
    // The refusal must also leave the stored time alone; the directory entry read below still has
    // to show the first one.
    EXPECT_EQ(dos_setftime(h, DATE, TIME), DOSERR_ACCESS);
    dos_close(h);
    uint8_t dta[DTA_LEN];
    dos_setdta(dta);
    ASSERT_EQ(dos_findfirst("A:\\SAVED\\F.TXT", 0), 0);
    // The search result holds date and time low byte first, so they are put together by hand.
    EXPECT_EQ(dta[DTA_DATE] | dta[DTA_DATE + 1] << 8, DATE);
    EXPECT_EQ(dta[DTA_TIME] | dta[DTA_TIME + 1] << 8, TIME);
    // The buffer is local to this test, so DOS must not keep its address.
    dos_setdta(nullptr);
    dos_reset();
    // With -n fsck only checks, and any damage left in the image by the calls above makes its exit
    // code nonzero.
    EXPECT_EQ(vxsh("fsck.fat -n '" + img + "' >/dev/null 2>&1"), 0);
}

}  // namespace
