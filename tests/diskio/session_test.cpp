// Whole sessions: what the user sees of a failed write and of a drive that cannot start.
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

} // namespace
