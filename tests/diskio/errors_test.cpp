// The pending error: recording, printing with and without labels, the critical-error
// handler.
#include "fixture.h"
#include "platform/dos.h"
#include <cstring>

using namespace dtest;

namespace {

struct Errors : Disk {};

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
    EXPECT_EQ(out, "msg  100%sure " + std::string(40, 'x'));
}

// The allocator's detail comes first (memfail), the failed operation's after it.
TEST_F(Errors, SetErrLeavesDetails)
{
    struct { const char *detail; const char *shown; } rows[] = {
        {nullptr, "Not Enough Memory memavail: 5"},
        {"4608", "Not Enough Memory 4608 memavail: 5"},     // two figures, kept apart
        {"", "Not Enough Memory memavail: 5"},
    };
    for (auto r : rows) {
        noerror();
        out.clear();
        errdetail2("memavail: %lu", 5ul);
        seterr(nullptr, "files", 1, "getfat12");
        if (r.detail) errdetail("%s", r.detail);
        showerr(0);
        EXPECT_EQ(out, r.shown);
    }
}

// Every code's message is seen in sessions (DiskSession); here what no drive can make
// happen: codes past the table, and the high byte of the code.
TEST_F(Errors, CriticalErrorHandler)
{
    // code, message after
    struct { uint16_t code; const char *msg; } rows[] = {
        {2, "Drive not ready"}, {13, "kept"}, {0xFF, "kept"},
        {0x107, "Unknown media type"},   // only the low byte counts
    };
    for (auto r : rows) {
        noerror();
        lasterr.message = "kept";
        harderr(0x1A00, r.code, nullptr);
        EXPECT_EQ(lasterr.code, r.code & 0xFF);
        EXPECT_STREQ(lasterr.label, "harderr");
        EXPECT_STREQ(lasterr.name, "harderr");
        EXPECT_STREQ(lasterr.message, r.msg);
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
