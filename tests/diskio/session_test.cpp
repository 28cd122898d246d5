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

} // namespace
