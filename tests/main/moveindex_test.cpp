// The cluster-map searches of the file-index moves, on small hand-made maps.
#include <gtest/gtest.h>
#include <vector>

#include "diskio/diskinfo.h"
#include "index/fileindex.h"
#include "main/moveindex.h"
#include "support/reset.h"

namespace {

// A map for clusters 0..maxclust, every entry first set to fill.
struct fakemap {
    std::vector<int32_t> map;
    fakemap(uint16_t maxclust, int16_t fill)
    {
        vxreset();
        diskinfo.maxclust = maxclust;
        map.assign(maxclust + 1u, fill);
        clustmap = map.data();
    }
    ~fakemap()
    {
        clustmap = nullptr;
        diskinfo.maxclust = 0;
    }
};

TEST(moveindex, fragmentedfile)
{
    fakemap m(100, 0);
    // Owner 3 holds 40, 10, 70 in chain order; the searches go by cluster number.
    m.map[40] = m.map[10] = m.map[70] = 3;
    EXPECT_EQ(clustedge(3, 0), 10u);
    EXPECT_EQ(clustedge(3, 1), 70u);
    EXPECT_EQ(clustsearch(10, 1, 3), 40u);
    EXPECT_EQ(clustsearch(70, 1, 3), 10u);      // wraps from maxclust to 2
    EXPECT_EQ(clustsearch(10, -1, 3), 70u);     // wraps from 2 to maxclust
    EXPECT_EQ(clustsearch(40, 1, 0), 41u);      // the next free cluster
    EXPECT_EQ(clustsearch(2, -1, 0), 100u);
}

TEST(moveindex, onlythehighestcluster)
{
    fakemap m(100, 1);          // no free cluster anywhere
    m.map[100] = 5;
    EXPECT_EQ(clustsearch(100, 1, 5), 0u);
    EXPECT_EQ(clustsearch(100, -1, 5), 0u);
    EXPECT_EQ(clustedge(5, 0), 100u);
    EXPECT_EQ(clustedge(5, 1), 100u);
    EXPECT_EQ(clustsearch(100, 1, 0), 0u);      // no free cluster: no move
    EXPECT_EQ(clustsearch(100, -1, 0), 0u);
}

// The sectors after the last whole cluster belong to cluster maxclust + 1: a search from
// there ends after one pass instead of running on.
TEST(moveindex, startpastthelastcluster)
{
    fakemap m(50, 1);
    EXPECT_EQ(clustsearch(51, 1, 0), 0u);
    EXPECT_EQ(clustsearch(51, -1, 0), 0u);
    m.map[7] = 0;
    EXPECT_EQ(clustsearch(51, 1, 0), 7u);
    EXPECT_EQ(clustsearch(51, -1, 0), 7u);
}

} // namespace
