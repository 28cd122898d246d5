// Conversions between sectors, clusters and track/head/sector.
#include "diskio/diskinfo.h"
#include "diskio/position.h"
#include "support/reset.h"
#include <gtest/gtest.h>

namespace {

// Sets just the layout fields the conversions read. With dirend 32 and one sector per cluster,
// cluster c sits at sector 33 + (c - 2), so cluster 2848 ends the disk at 2879.
void floppy144()
{
    vxreset();
    diskinfo.clustsecs = 1;
    diskinfo.dirend = 32;
    diskinfo.maxclust = 2848;
    diskinfo.nsectors = 2880;
    diskinfo.tracksecs = 18;
    diskinfo.nheads = 2;
    diskinfo.hidden = 0;
}

TEST(Position, ClustersOnFloppy)
{
    floppy144();
    EXPECT_EQ(clustsector(2), 33u);
    EXPECT_EQ(clustsector(2848), 2879u);
    struct { uint32_t s; uint16_t clust; } rows[] = {
        {0, 0}, {32, 0}, {33, 2}, {34, 3}, {2879, 2848},
    };
    // Cluster 0 is the answer for the system area; 32 is its last sector.
    for (auto r : rows) {
        EXPECT_EQ(sectclust(r.s), r.clust) << r.s;
        EXPECT_EQ(clustoffset(r.s), 0) << r.s;
    }
}

TEST(Position, PhysicalOnFloppy)
{
    floppy144();
    // sector: track, head, sector in track
    struct { uint32_t s; uint16_t t, h, r; } rows[] = {
        {0, 0, 0, 1}, {17, 0, 0, 18}, {18, 0, 1, 1}, {36, 1, 0, 1}, {2879, 79, 1, 18},
    };
    for (auto r : rows) {
        physpos(r.s);
        EXPECT_EQ(track, r.t) << r.s;
        EXPECT_EQ(head, r.h) << r.s;
        EXPECT_EQ(tracksec, r.r) << r.s;
        // The arguments run track, sector, head. The last row goes back as (79 * 2 + 1) * 18 + 18
        // - 1 = 2879.
        EXPECT_EQ(chssector(r.t, r.r, r.h), r.s) << r.s;
    }
    // 80 * 2 * 18 + 1 - 1 = 2880, one past the last sector.
    EXPECT_EQ(chssector(80, 1, 0), 2879u);     // past the end clamps
    EXPECT_EQ(chssector(0xFFFF, 0xFFFF, 0xFFFF), 2879u);
}

TEST(Position, NextClusterWraps)
{
    floppy144();
    // from, direction, result
    struct { uint32_t from; int dir; uint32_t to; } rows[] = {
        {2879, 1, 33}, {33, -1, 2879}, {33, 1, 34}, {100, -1, 99},
        {0, 1, 33}, {5, 1, 33}, {32, 1, 33}, {0, -1, 2879}, {20, -1, 2879},
    };
    for (auto r : rows) {
        // nextclust starts from the global sector and returns the target without moving there.
        sector = r.from;
        EXPECT_EQ(nextclust(r.dir), r.to) << r.from << " " << r.dir;
    }
}

TEST(Position, FourSectorClusters)
{
    vxreset();
    diskinfo.clustsecs = 4;
    diskinfo.dirend = 40;
    diskinfo.nsectors = 1000;
    // 959 data sectors make 239 whole clusters, numbered 2 to 240; the 3 sectors left over belong
    // to none.
    diskinfo.maxclust = (1000 - 41) / 4 + 1;
    // system area: not aligned
    sector = 38;
    // From the system area the step is a plain 38 + 4, kept because it lands beyond dirend, though
    // not on a cluster start.
    EXPECT_EQ(nextclust(1), 42u);
    // inside cluster 2 (41..44) the step goes to the start of the next cluster
    sector = 43;
    EXPECT_EQ(sectclust(43), 2);
    EXPECT_EQ(clustoffset(43), 2);
    EXPECT_EQ(nextclust(1), 45u);
    EXPECT_EQ(nextclust(-1), clustsector(diskinfo.maxclust));   // lands on 37: wraps
    sector = 50;
    EXPECT_EQ(sectclust(50), 4);
    EXPECT_EQ(clustoffset(50), 1);
    // Sector 50 lies in cluster 4 (49..52), so the step back counts from 49, not from 50.
    EXPECT_EQ(nextclust(-1), 45u);
    EXPECT_EQ(clustsector(4), 49u);
}

TEST(Position, HiddenSectorsOfPartition)
{
    vxreset();
    diskinfo.clustsecs = 4;
    diskinfo.dirend = 100;
    diskinfo.nsectors = 100000;
    diskinfo.tracksecs = 63;
    diskinfo.nheads = 16;
    diskinfo.hidden = 63;
    // The 63 hidden sectors are added first, which puts sector 0 one full track in, at head 1.
    physpos(0);
    EXPECT_EQ(track, 0);
    EXPECT_EQ(head, 1);
    EXPECT_EQ(tracksec, 1);
    EXPECT_EQ(chssector(0, 1, 0), 0u);          // -63 clamps to the boot record
    EXPECT_EQ(chssector(0, 1, 1), 0u);
    EXPECT_EQ(chssector(0, 2, 1), 1u);
    // 99999 + 63 = 100062 is track 99, head 4, sector 19; going back must subtract the 63 again.
    physpos(99999);
    EXPECT_EQ(chssector(track, tracksec, head), 99999u);
}

// With no layout set after the reset, each conversion must give 0 instead of dividing by an empty
// field.
TEST(Position, NothingDividesBeforeLogging)
{
    vxreset();
    sector = 5;
    EXPECT_EQ(sectclust(5), 0);
    EXPECT_EQ(clustoffset(5), 0);
    physpos(5);
    EXPECT_EQ(track, 0);
    EXPECT_EQ(chssector(1, 1, 1), 0u);
}

} // namespace
