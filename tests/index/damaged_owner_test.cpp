// The owner of every cluster on floppies that damage or an odd name makes hard, checked
// against The Sleuth Kit: a cross-link that leaves fewer end marks than files, a lost
// chain whose link reads as a record number, a name with a blank inside.
#include "fixture.h"
#include <functional>
#include <set>

namespace {

using namespace itest;

struct damagedcase {
    const char *what;
    const char *setup;          // shell commands on $I (in a fresh directory)
    std::function<void(const std::string &img)> patch;
    // fls paths whose short name The Sleuth Kit reads otherwise than DOS, and the path
    // the index must give them
    std::map<std::string, std::string> paths;
};

const damagedcase damagedcases[] = {
    // A is 2, 3 and B 4, 5, 6; B's 5 -> 3 and 6 freed: B shares A's tail, one end mark
    // is left for two files, and cluster 3 belongs to both
    {"a cross-link without spare chains",
     "head -c 1000 /dev/zero | tr '\\0' a > a; head -c 1500 /dev/zero | tr '\\0' b > b;"
     "mcopy -i $I a ::A.TXT; mcopy -i $I b ::B.TXT",
     [](const std::string &i) { floppyfat(i, {{5, 3}, {6, 0}}); }, {}},
    // cluster 400 is in use but no entry leads to it; its link 2 is B.TXT's record number
    {"a lost chain linking to cluster 2",
     "echo a > a; echo b > b; mcopy -i $I a ::A.TXT; mcopy -i $I b ::B.TXT",
     [](const std::string &i) { floppyfat(i, {{400, 2}}); }, {}},
    // the entry MY FILE TXT (as mdir lists it); The Sleuth Kit drops the blank (fls) or
    // cuts the name at it (istat)
    {"a file named with an inner blank",
     "head -c 1200 /dev/zero | tr '\\0' m > m; mcopy -i $I m ::MYXFILE.TXT",
     [](const std::string &i) { vxpatch(i, FLOPPYROOT + 2, " "); },
     {{"MYFILE.TXT", "\\MY FILE.TXT"}}},
};

struct DamagedOwners : Index {
    std::string img;
    std::vector<tskentry> truth;
    std::map<std::string, std::string> paths;      // fls path: the index's path

    int make(const damagedcase &c)
    {
        std::string dir = vxtempdir();
        img = vxmkfat(dir, "d.img", 1474560);
        EXPECT_EQ(vxsh("cd '" + dir + "' && export MTOOLS_SKIP_CHECK=1 I='" + img + "' && " +
                       c.setup), 0) << c.setup;
        c.patch(img);
        truth = tskentries(img);
        paths = shortpaths(truth);
        for (auto &[p, ours] : c.paths) paths[p] = ours;
        dos_reset();
        noerror();
        return build(img);
    }
    // The clusters The Sleuth Kit gives to each entry, by its index path.
    std::map<uint16_t, std::set<std::string>> owners()
    {
        std::map<uint16_t, std::set<std::string>> o;
        for (const tskentry &e : truth)
            for (uint16_t c : e.clusters) o[c].insert(paths[e.path]);
        return o;
    }
};

TEST_F(DamagedOwners, EveryClusterAgreesWithTheSleuthKit)
{
    for (const damagedcase &c : damagedcases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(make(c), 1) << lasterr.message << " " << lasterr.detail;
        auto own = owners();
        // a cluster of one file names it; a cross-linked one names one of its files;
        // a cluster no entry reaches names none
        for (uint32_t n = 2; n <= diskinfo.maxclust; n++) {
            std::string got = statusof((uint16_t)n);
            std::string head = "\nSector " + std::to_string(clustsector((uint16_t)n)) +
                               ", Cluster " + std::to_string(n) + ":1";
            auto it = own.find((uint16_t)n);
            if (it == own.end()) {
                EXPECT_EQ(got, head);
                continue;
            }
            std::string name = got.substr(std::min(got.size(), head.size() + 1));
            EXPECT_EQ(it->second.count(name), 1u) << got;
        }
        size_t withclusters = 0;
        for (const tskentry &e : truth) withclusters += !e.clusters.empty();
        EXPECT_EQ(nfiles - 1u, withclusters);
        freeindex();
    }
}

// The map of a file lists its own clusters only, not a lost one that links to it.
TEST_F(DamagedOwners, ALostLinkIsNoClusterOfTheFile)
{
    ASSERT_EQ(make(damagedcases[1]), 1);
    std::set<uint16_t> fsstat;
    for (const tskrun &r : vxfsstat(img).runs)
        for (long s = r.first; s <= r.last; s++) fsstat.insert((uint16_t)(s - 33 + 2));
    ASSERT_EQ(fsstat.count(400), 1u) << "The Sleuth Kit sees cluster 400 in use";
    sector = clustsector(3);
    out.clear();
    mapfilecmd('m');
    EXPECT_EQ(out, "\\B.TXT\n3 ");
    char p[] = "B.TXT";
    EXPECT_EQ(findpath(p), 3);
    EXPECT_EQ(freeclusters(), 2847u - 3);         // 400 stays in use
}

// The path with its blank is the one DOS opens: the file can be tracked.
TEST_F(DamagedOwners, ANameWithABlankCanBeTracked)
{
    ASSERT_EQ(make(damagedcases[2]), 1);
    ASSERT_EQ(truth.size(), 1u);
    const std::vector<uint32_t> &mine = truth[0].clusters;
    ASSERT_EQ(mine.size(), 3u);
    setvalue("verify", 0);
    setvalue("display", 1);
    sector = clustsector(mine[1]);
    out.clear();
    trackfilecmd(0x14);
    EXPECT_EQ(out, " track file  \\MY FILE.TXT locked");
    ASSERT_EQ(tracking, 1);
    EXPECT_EQ(std::vector<uint32_t>(tracklist, tracklist + trackcount), mine);
    trackfile(nullptr, 0);
}

} // namespace
