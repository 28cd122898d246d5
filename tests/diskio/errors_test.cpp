// The pending error: recording, the message tables, printing with and without labels.
#include "fixture.h"
#include "platform/dos.h"
#include <cstring>

using namespace dtest;

namespace {

struct Errors : Disk {};

TEST_F(Errors, MessageTables)
{
    const char *disk[] = {
        "Write Protected Disk", "Unknown Unit", "Drive Not Ready", "Unknown Command",
        "Data Error (CRC)", "Bad Request Structure Length", "Seek Error", "Unknown Media Type",
        "Sector Not Found", "Printer Out of Paper", "Write Fault", "Read Fault",
        "General Failure", "Reserved Error", "Reserved Error", "Invalid Disk Change",
        "BOOT sector invalid", "Can not Log network drives", "Sector out of bounds (oh oh...)",
        "Not Enough Memory"};
    const char *hard[] = {
        "Disk is write-protected", "Unknown unit", "Drive not ready", "Unknown command",
        "CRC error in data", "Bad drive-request structure length", "Seek error",
        "Unknown media type", "Sector not found", "Printer out of paper", "Write fault",
        "Read fault", "General failure"};
    const char *gen[] = {
        "Requires DOS 3+", "Not Enough Memory", "FAT Phase Error", "Bad Cluster No.",
        "Bad Start Cluster No.", "More files than FAT", "Alloc size of zero",
        "Free NULL pointer", "Alloc failure", "Corrupt heap"};
    for (int i = 0; i < NDISKMSGS; i++)
        EXPECT_STREQ(diskmsgs[i], disk[i]) << i;
    for (int i = 0; i < NHARDMSGS; i++)
        EXPECT_STREQ(hardmsgs[i], hard[i]) << i;
    for (int i = 0; i < NERRMSGS; i++)
        EXPECT_STREQ(errmsgs[i], gen[i]) << i;
    EXPECT_STREQ(disklabel, "diskio");
}

TEST_F(Errors, DiskErrorCodes)
{
    // code, result, shown without labels
    struct { int code; int result; const char *shown; } rows[] = {
        {0, 10, "Write Protected Disk "},
        {2, 2, "Drive Not Ready "},
        {15, 15, "Invalid Disk Change "},
        {19, 19, "Not Enough Memory "},
        {20, 20, "DOS error code:  14h"},
        {0x1F, 0x1F, "DOS error code:  1Fh"},
        {0xAB, 0xAB, "DOS error code:  ABh"},
    };
    for (auto r : rows) {
        noerror();
        out.clear();
        ioerror = 0;
        EXPECT_EQ(diskerror(r.code), r.result);
        EXPECT_EQ(ioerror, 1);
        EXPECT_EQ(lasterr.code, r.code);
        EXPECT_STREQ(lasterr.name, "diskio");
        showerr(0);
        EXPECT_EQ(out, r.shown) << r.code;
        EXPECT_EQ(lasterr.code, -1);
    }
}

TEST_F(Errors, ShowWithLabels)
{
    diskerror(2);
    showerr(1);
    EXPECT_EQ(out, "diskio Drive Not Ready ");
    out.clear();
    seterr(nullptr, "files", 3, "getdir");
    errdetail(" entry: %d", 7);
    showerr(1);
    EXPECT_EQ(out, "files:getdir Bad Cluster No.  entry: 7");
    EXPECT_STREQ(lasterr.name, "getdir");      // kept for the log commands
    out.clear();
    seterrcode(6);                             // a code alone prints nothing
    showerr(1);
    EXPECT_EQ(out, "");
    showerr(1);
    EXPECT_EQ(out, "no error error");
}

TEST_F(Errors, DetailsAreCutAndPrintedAsText)
{
    errdetail("%s", "C:\\A%dIR\\100%\\SUB");
    errdetail2("%s", std::string(100, 'x').c_str());
    EXPECT_EQ(strlen(lasterr.detail2), 40u);
    errdetail("%s-%s", std::string(39, 'a').c_str(), "bcdef");
    EXPECT_EQ(std::string(lasterr.detail), std::string(39, 'a') + "-");
    seterr("msg", "fileio", 1, "putfile");
    errdetail(" %s", "100%sure");
    showerr(0);
    EXPECT_EQ(out, "msg  100%sure" + std::string(40, 'x'));
}

TEST_F(Errors, SetErrLeavesDetails)
{
    errdetail2("memavail: %lu", 5ul);
    seterr(nullptr, "files", 1, "initfiles");
    showerr(0);
    EXPECT_EQ(out, "Not Enough Memory memavail: 5");
}

TEST_F(Errors, CriticalErrorHandler)
{
    // code, message after
    struct { uint16_t code; const char *msg; } rows[] = {
        {0, "Disk is write-protected"}, {2, "Drive not ready"}, {12, "General failure"},
        {13, "kept"}, {0x107, "Unknown media type"},   // only the low byte counts
    };
    for (auto r : rows) {
        noerror();
        lasterr.message = "kept";
        harderr(0x1A00, r.code, nullptr);
        int e = r.code & 0xFF;
        EXPECT_EQ(lasterr.code, e);
        EXPECT_STREQ(lasterr.label, "harderr");
        EXPECT_STREQ(lasterr.name, "harderr");
        EXPECT_STREQ(lasterr.message, e <= 12 ? hardmsgs[e] : "kept");
    }
    installharderr();
    EXPECT_EQ(dos_getvect24(), &harderr);
}

TEST_F(Errors, FatalEndsWithTheCode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    echoerr = 1;
    EXPECT_EXIT(fatalerr(1), ::testing::ExitedWithCode(1), "Not Enough Memory");
}

} // namespace
