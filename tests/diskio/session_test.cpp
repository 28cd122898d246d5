// Whole sessions: what the user sees of a failed write, of a drive that cannot start, and
// the messages of every failure a user can bring about.
#include "support/images.h"
#include "support/session.h"
#include <gtest/gtest.h>

namespace {

TEST(DiskSession, WriteToReadOnlyFloppyIsReportedAndBad)
{
    std::string d = vxtempdir();
    std::string img = mkfat(d, "ro.img", 1474560, "");
    std::string before = readall(img);
    vxsession s;
    s.args = {"--no-folder", "--drive", "A:=" + img + ",ro"};
    s.ini = "write on\nverify off\n";
    s.keys = "<Space><A-w>w<Space>";   // sign-on pause, write on, write, redraw
    vxresult r = vxrun(s);
    EXPECT_TRUE(loghas(r.log, "Write Protected Disk"));
    EXPECT_TRUE(loghas(r.log, " <BAD>"));
    EXPECT_EQ(readall(img), before);
}

TEST(DiskSession, StartDriveThatCannotBeLoggedEndsWithTwo)
{
    std::string d = vxtempdir();
    std::string img = mkfat(d, "nr.img", 1474560, "");
    vxsession s;
    s.args = {"--no-folder", "--drive", "A:=" + img + ",notready"};
    s.keys = "q";
    vxresult r = vxrun(s);
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(loghas(r.log, "Drive Not Ready"));
}

// A 128 MiB FAT16 drive whose sectors per cluster were patched down to 1 or 2 numbers
// more clusters than 16 bits hold: it logs with the low 16 bits of the count (548
// sectors of system area), and the cluster moves stay on the drive.
TEST(DiskSession, FixedDriveWithMoreClustersThanSixteenBitsLogs)
{
    // sectors per cluster, highest cluster, the sector B goes to from the first cluster
    struct { char spc; const char *clusters; const char *last; } rows[] = {
        {1, "Clusters: 2-64989 ", "\nSector 65535, Cluster 64989:1\n"},
        {2, "Clusters: 2-65263 ", "\nSector 131070, Cluster 65263:1\n"},
    };
    for (auto &r : rows) {
        SCOPED_TRACE((int)r.spc);
        std::string d = vxtempdir();
        std::string img = mkfat(d, "big.img", 128u << 20, "-F 16");
        ASSERT_EQ(readbytes(img, 0x0D, 1), std::string(1, 4)) << "mkfs.fat chose 4 sectors";
        vxpatch(img, 0x0D, std::string(1, r.spc));
        vxsession s;
        s.args = {"--no-folder", img, "/@"};
        s.ini = "signon off\n";
        s.keys = "ENB<A-x>";
        vxresult v = vxrun(s);
        EXPECT_EQ(v.code, 0) << v.err;
        EXPECT_FALSE(loghas(v.log, "Unknown Media Type"));
        EXPECT_TRUE(loghas(v.log, r.clusters));
        EXPECT_TRUE(loghas(v.log, "\nSector 548, Cluster 2:1\n")) << "N from the end: cluster 2";
        EXPECT_TRUE(loghas(v.log, r.last));
    }
}

// Fixed drives whose boot record holds a field at its largest (FAT size, reserved
// sectors, total sectors) log, so the user can move about and repair the record: a good
// copy kept in sector 200 is stored, retrieved onto sector 0 and written. The drive's
// parameters are those of its start, as DOS keeps a fixed disk's; the next start logs
// the right layout, and fsck.fat finds the file system whole.
TEST(DiskSession, FixedDriveWithExtremeBootFieldsOpensToBeRepaired)
{
    struct { const char *name; int at; std::string bytes; const char *shown; } rows[] = {
        {"FAT size 65535", 0x16, "\xff\xff", "Sectors/FAT: 65535"},
        {"65535 reserved sectors", 0x0E, "\xff\xff", "Reserved Sectors: 65535"},
        {"total sectors 0xFFFFFFFF", 0x13, std::string("\0\0", 2), "Sectors: 0-4294967294"},
    };
    for (auto &r : rows) {
        SCOPED_TRACE(r.name);
        std::string d = vxtempdir();
        std::string img = mkfat(d, "h.img", 16u << 20, "-F 16");
        std::string good = readbytes(img, 0, 512);
        vxpatch(img, 200 * 512, good);
        vxpatch(img, r.at, r.bytes);
        if (r.at == 0x13) vxpatch(img, 0x20, "\xff\xff\xff\xff");
        vxsession s;
        s.args = {"--no-folder", "--drive", "C:=" + img, "/@"};
        s.ini = "signon off\nwrite on\n";
        // about the damaged drive first: its end, its start, the free-space map
        s.keys = "<BS>EHNBM<A-w><C-s>200<Enter>>y<C-s>0<Enter><lt>ywy";
        vxresult v = vxrun(s);
        EXPECT_EQ(v.code, 4) << v.err;
        EXPECT_FALSE(loghas(v.log, "Unknown Media Type"));
        EXPECT_TRUE(loghas(v.log, r.shown));
        EXPECT_TRUE(readbytes(img, 0, 512) == good) << "the boot record is repaired";
        s.keys = "<A-x>";
        v = vxrun(s);
        EXPECT_EQ(v.code, 0) << v.err;
        EXPECT_TRUE(loghas(v.log, "Sectors: 0-32767 "));
        EXPECT_TRUE(loghas(v.log, "Reserved Sectors: 4\n"));
        EXPECT_TRUE(loghas(v.log, "Sectors/FAT: 32 "));
        EXPECT_EQ(run("fsck.fat -n '" + img + "' >/dev/null 2>&1"), 0);
    }
}

// The messages of the critical-error codes as the user meets them: a sector that fails
// with each code in turn, read by stepping through them; the message stands after the
// command's echo, before the sector's status line.
TEST(DiskSession, ReadErrorsShowTheirMessage)
{
    const char *const shown[] = {
        "Write Protected Disk", "Unknown Unit", "Drive Not Ready", "Unknown Command",
        "Data Error (CRC)", "Bad Request Structure Length", "Seek Error", "Unknown Media Type",
        "Sector Not Found", "Printer Out of Paper", "Write Fault", "Read Fault",
        "General Failure"};
    std::string drive = "A:=" + vxsharedfloppy(), keys = "<C-s>40<Enter>";
    for (int code = 0; code < 13; code++) {
        drive += ",bad=" + std::to_string(40 + code) + ":" + std::to_string(code);
        if (code) keys += "n";
    }
    vxresult r = vxrun({"--no-folder", "--drive", drive}, keys, "signon off\n");
    EXPECT_EQ(r.code, 4) << r.err;
    for (int code = 0; code < 13; code++) {
        SCOPED_TRACE(code);
        std::string sector = std::to_string(40 + code), cluster = std::to_string(9 + code);
        EXPECT_TRUE(loghas(r.log, std::string(code ? " next sector " : " sector 40 ") +
                                      shown[code] + "\n\nSector " + sector + ", Cluster " +
                                      cluster + ":1 <BAD>\n"));
    }
}

// The same codes met by a DOS call: the label lookup of the start-up reads past the
// root's first sector (17 entries), and that sector fails. The critical-error handler
// records the message, and the start-up shows it.
TEST(DiskSession, CriticalErrorsOfDosCallsShowTheirMessage)
{
    const char *const shown[] = {
        "Disk is write-protected", "Unknown unit", "Drive not ready", "Unknown command",
        "CRC error in data", "Bad drive-request structure length", "Seek error",
        "Unknown media type", "Sector not found", "Printer out of paper", "Write fault",
        "Read fault", "General failure"};
    vximage plan;
    for (int i = 1; i <= 17; i++) plan.files.push_back({"F" + std::to_string(i) + ".TXT", "1"});
    const std::string &img = vxsharedimage(plan);
    for (int code = 0; code < 13; code++) {
        SCOPED_TRACE(code);
        std::string drive = "A:=" + img + ",bad=20:" + std::to_string(code);
        vxresult r = vxrun({"--no-folder", "--drive", drive}, "q", "signon off\n");
        EXPECT_TRUE(loghas(r.log, "'/' for help\n" + std::string(shown[code]) + "\n\nSector 19  ROOT"));
    }
}

// The failures of logging and moving, each where the user meets it.
TEST(DiskSession, LoggingAndBoundsShowTheirMessage)
{
    std::string d = vxtempdir();
    std::string noboot = vxmkfat(d, "noboot.img", 1474560);
    vxpatch(noboot, 0, "\x12");                    // no jump: no boot record
    const std::string &img = vxsharedfloppy();
    struct row {
        const char *what;
        std::vector<std::string> args;
        const char *keys;
        const char *shown;          // at the start of a line
        int code;
    } rows[] = {
        {"no boot record and no parameters", {"--drive", "A:=" + noboot + ",noioctl"}, "q",
         "BOOT sector invalid\n", 2},
        {"a folder drive", {img, "c:"}, "n", "Can not Log network drives  C: Use current?", 0},
        {"a start sector past the end", {img, "/s9999"}, "q",
         "Sector out of bounds (oh oh...)\n", 4},
        {"too little memory to log", {"--memory", "2", img}, "q", "Not Enough Memory", 2},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        vxresult res = vxrun(r.args, r.keys, "signon off\n");
        EXPECT_EQ(res.code, r.code) << res.err;
        EXPECT_TRUE(loghas("\n" + res.log, "\n" + std::string(r.shown)));
    }
}

} // namespace
