// The directory walk of the file index on floppies made by mkfs.fat and mtools, clean
// and damaged: what it builds, the errors it stops with, and that it stops.
#include "fixture.h"
#include <functional>

namespace {

using namespace itest;

typedef std::function<void(const std::string &img)> damage;

// One byte of zero: a cluster that reads as an empty directory.
const char *const ZERO = "head -c 1 /dev/zero > z; ";
const char *const ONE = "echo -n x > x; ";
const char *const TWO = "head -c 1000 /dev/zero | tr '\\0' y > y; ";

// Four lost one-cluster chains: four more end marks, so that the file table as first
// sized (from the marks) has room for the rows' files without growing.
void spare(const std::string &img) { floppyfat(img, {{200, 0xFFF}, {201, 0xFFF}, {202, 0xFFF}, {203, 0xFFF}}); }

struct walkcase {
    const char *what;
    std::string setup;          // shell commands on $I (in a fresh directory)
    damage patch;               // bytes changed afterwards, or null
    int result;
    const char *message;        // the pending error, or null
    const char *detail;
    int nfiles, ndirs;          // -1: not checked
    const char *volume = nullptr;
};

const walkcase walkcases[] = {
    {"an empty floppy", "", nullptr, 1, nullptr, nullptr, 1, 1},
    {"one file", std::string(TWO) + "mcopy -i $I y ::NAME.EXT", nullptr, 1, nullptr, nullptr,
     2, 1},
    {"a file in a directory", std::string(ONE) + "mmd -i $I ::DOS; mcopy -i $I x ::DOS/README.TXT",
     nullptr, 1, nullptr, nullptr, 3, 2},
    {"deleted entries and empty files", std::string(ONE) + ": > e; mcopy -i $I x ::GONE.TXT;"
     "mcopy -i $I x ::KEPT.TXT; mcopy -i $I e ::EMPTY.TXT; mdel -i $I ::GONE.TXT", nullptr, 1,
     nullptr, nullptr, 2, 1},
    // each long name comes as entries of attribute 0x0F, which have the label bit
    {"long names and no label", std::string(ONE) + "mmd -i $I '::A long directory';"
     "mcopy -i $I x '::A long directory/with a longer file name.txt'", nullptr, 1, nullptr,
     nullptr, 3, 2, "?"},
    {"long names and a label", std::string(ONE) + "mlabel -i $I ::MINE;"
     "mcopy -i $I x '::the long name of a file'", nullptr, 1, nullptr, nullptr, 2, 1, "MINE"},
    {"start cluster 0xFFF0", std::string(ONE) + "mcopy -i $I x ::NAME.EXT",
     [](const std::string &i) { setstart(i, FLOPPYROOT, 0xFFF0); }, 0,
     "Bad Start Cluster No.", " \"\\NAME.EXT\" (fff0)", -1, -1},
    // cluster 1 is reserved: following it would read the root as a directory
    {"start cluster 1", std::string(ONE) + "mmd -i $I ::DIR",
     [](const std::string &i) { setstart(i, FLOPPYROOT, 1); }, 0,
     "Bad Start Cluster No.", " \"\\DIR\" (0001)", -1, -1},
    {"a cluster names itself", std::string(ONE) + "mcopy -i $I x ::NAME.EXT",
     [](const std::string &i) { floppyfat(i, {{2, 2}}); spare(i); }, 0, "FAT Phase Error", "",
     -1, -1},
    // no end mark left, so no room in the table as first sized: it grows, and the loop
    // is what stops the walk
    {"a chain without its end mark", std::string(ONE) + "mcopy -i $I x ::NAME.EXT",
     [](const std::string &i) { floppyfat(i, {{2, 2}}); }, 0, "FAT Phase Error", "", -1, -1},
    // A.EXT moved to a free cluster; B.EXT's chain 3 -> 2 -> 3 meets its own number
    {"a loop that meets its record number", std::string(ONE) +
     "mcopy -i $I x ::A.EXT; mcopy -i $I x ::B.EXT",
     [](const std::string &i) {
         setstart(i, FLOPPYROOT, 10);
         floppyfat(i, {{3, 2}, {2, 3}});
         spare(i);
     }, 0, "FAT Phase Error", "", -1, -1},
    // the loop 2 -> 3 -> 4 -> 2 of record 1 runs into the number 1, which is no cluster
    {"a loop that ends at a record number", std::string(TWO) + TWO + "cat y y > yy;"
     "mcopy -i $I yy ::NAME.EXT",
     [](const std::string &i) { floppyfat(i, {{5, 2}}); spare(i); }, 1, nullptr, nullptr, 2, 1},
    {"a cross-link", std::string(TWO) + "mcopy -i $I y ::A.EXT; mcopy -i $I y ::B.EXT",
     [](const std::string &i) { floppyfat(i, {{5, 3}}); spare(i); }, 1, nullptr, nullptr, 3, 1},
    // two files and one end mark: one cross-link must not lose the index
    {"a cross-link without spare chains", std::string(TWO) +
     "mcopy -i $I y ::A.EXT; mcopy -i $I y ::B.EXT",
     [](const std::string &i) { floppyfat(i, {{5, 3}}); }, 1, nullptr, nullptr, 3, 1},
    // SUB names DIR's own cluster: read again and again, a record each time, until the
    // nesting bound
    {"a directory holding itself", "mmd -i $I ::DIR ::DIR/SUB",
     [](const std::string &i) { setstart(i, floppyclust(2) + 64, 2); }, 0,
     "More files than FAT", " (66)", -1, -1},
    // the same with 150 more files (and end marks) beside it: the same bound stops it
    {"a directory loop deeper than 64 levels", "mmd -i $I ::DIR ::DIR/SUB ::FILES;"
     "mkdir f; for i in $(seq 1 150); do echo $i > f/F$i; done; mcopy -i $I f/* ::FILES/",
     [](const std::string &i) { setstart(i, floppyclust(2) + 64, 2); }, 0,
     "More files than FAT", " (66)", -1, -1},
    {"a directory cluster names itself", "mmd -i $I ::DIR",
     [](const std::string &i) { floppyfat(i, {{2, 2}}); spare(i); }, 0, "FAT Phase Error", "",
     -1, -1},
    // DIR (record 2) runs 3 -> 2 -> 3 through empty clusters: without a check it would
    // read them for ever, adding nothing
    {"a directory loop through empty clusters", std::string(ZERO) +
     "mcopy -i $I z ::F.EXT; mmd -i $I ::DIR",
     [](const std::string &i) {
         setstart(i, FLOPPYROOT, 10);
         floppyfat(i, {{3, 2}, {2, 3}});
         spare(i);
     }, 0, "FAT Phase Error", "", -1, -1},
    {"a lost chain", std::string(ONE) + "mcopy -i $I x ::NAME.EXT",
     [](const std::string &i) { floppyfat(i, {{100, 101}, {101, 0xFFF}}); }, 1, nullptr,
     nullptr, 2, 1},
    {"a directory sector that cannot be read", "mmd -i $I ::DIR", nullptr, 0,
     "Data Error (CRC)", "", -1, -1},
};

const walkcase &row(const char *what)
{
    for (const walkcase &c : walkcases)
        if (!strcmp(c.what, what)) return c;
    throw std::logic_error(what);
}

struct Walk : Index {
    std::string img;
    // A fresh floppy with the case's files and damage; the bad sector for the last row.
    int make(const walkcase &c)
    {
        std::string dir = vxtempdir();
        img = vxmkfat(dir, "w.img", 1474560);
        if (!c.setup.empty()) {
            EXPECT_EQ(vxsh("cd '" + dir + "' && export MTOOLS_SKIP_CHECK=1 I='" + img +
                           "' && " + c.setup), 0) << c.setup;
        }
        if (c.patch) c.patch(img);
        clean();
        return build(img, c.message && !strcmp(c.message, "Data Error (CRC)") ? "bad=33" : "");
    }
};

TEST_F(Walk, BuildsAndStops)
{
    for (const walkcase &c : walkcases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(make(c), c.result);
        EXPECT_EQ(indexbuilt, c.result);
        EXPECT_EQ(setval("files"), c.result);     // a failed build turns "files" off
        if (c.message) {
            EXPECT_STREQ(lasterr.message, c.message);
            EXPECT_STREQ(lasterr.name, !strcmp(c.message, "Data Error (CRC)") ? "diskio" : "getdir");
            EXPECT_STREQ(lasterr.detail, c.detail);
            EXPECT_EQ(clustmap, nullptr);
            EXPECT_EQ(filetab, nullptr);
            EXPECT_EQ(nfiles, 1);
            EXPECT_EQ(statusof(2).find('\\'), std::string::npos);
        } else {
            EXPECT_EQ(lasterr.code, -1) << lasterr.message;
        }
        if (c.nfiles >= 0) { EXPECT_EQ(nfiles, c.nfiles); }
        if (c.ndirs >= 0) { EXPECT_EQ(ndirs, c.ndirs); }
        if (c.volume) { EXPECT_STREQ(diskinfo.volume, c.volume); }
        if (indexbuilt) freeindex();
    }
}

TEST_F(Walk, OneFileOwnsItsChain)
{
    ASSERT_EQ(make(row("one file")), 1);
    EXPECT_EQ(filecap, 3);
    EXPECT_EQ(clustmap[2], 1);
    EXPECT_EQ(clustmap[3], 1);
    EXPECT_EQ(clustmap[4], 0);
    EXPECT_STREQ(filepath(1), "\\NAME.EXT");
    char p[] = "name.ext";
    EXPECT_EQ(findpath(p), 2);
}

TEST_F(Walk, ADirectoryAndItsFile)
{
    ASSERT_EQ(make(row("a file in a directory")), 1);
    EXPECT_STREQ(filetab[1].name, "DOS");
    EXPECT_EQ(filetab[1].isdir, 1);
    EXPECT_EQ(filetab[1].parent, 0);
    EXPECT_STREQ(filetab[2].name, "README.TXT");
    EXPECT_EQ(filetab[2].isdir, 0);
    EXPECT_EQ(filetab[2].parent, 1);
    EXPECT_STREQ(filepath(2), "\\DOS\\README.TXT");
    EXPECT_EQ(statusof(2), "\nSector 33, Cluster 2:1 \\DOS <DIR>");
}

TEST_F(Walk, CrossLinkAndLostChainKeepWhatTheWalkLeft)
{
    ASSERT_EQ(make(row("a cross-link")), 1);
    // A is 2, 3 and B 4, 5 -> 3: B's walk takes 3 over and ends at A's record number
    EXPECT_EQ(clustmap[2], 1);
    EXPECT_EQ(clustmap[3], 2);
    EXPECT_EQ(clustmap[5], 2);
    freeindex();
    ASSERT_EQ(make(row("a lost chain")), 1);
    EXPECT_EQ(clustmap[100], 101);
    EXPECT_EQ(clustmap[101], -1);
    EXPECT_EQ(statusof(100), "\nSector 131, Cluster 100:1");
}

// Each level of directories holds one sector buffer while the levels below it are
// walked: with room for three on the heap, a tree five deep cannot be walked.
TEST_F(Walk, NoMemoryForADeeperLevel)
{
    std::string dir = vxtempdir();
    img = vxmkfat(dir, "h.img", 16 << 20, "-F 16");     // its FAT needs one sector buffer
    ASSERT_EQ(vxsh("MTOOLS_SKIP_CHECK=1 mmd -i '" + img + "' ::A ::A/B ::A/B/C ::A/B/C/D "
                   "::A/B/C/D/E"), 0);
    ASSERT_TRUE(logged(img));
    std::vector<void *> held;
    while (void *p = heap_alloc(512)) held.push_back(p);
    for (int i = 0; i < 3 && !held.empty(); i++) {
        heap_free(held.back());
        held.pop_back();
    }
    setvalue("files", 1);
    EXPECT_EQ(indexdrive(), 0);
    for (void *p : held) heap_free(p);
    EXPECT_STREQ(lasterr.message, "Not Enough Memory");
    EXPECT_STREQ(lasterr.name, "getdir");
    EXPECT_EQ(setval("files"), 0);
    EXPECT_EQ(clustmap, nullptr);
}

// The progress: " indexing..." kept before the cursor and erased with "display" on; a
// spinner, a backspace after each turn, with it off, and a blank over it at the end.
TEST_F(Walk, Progress)
{
    ASSERT_EQ(make(row("a file in a directory")), 1);     // root and DOS: two turns
    EXPECT_EQ(out.size(), 5u) << out;
    EXPECT_NE(std::string("\\|/-").find(out[0]), std::string::npos);
    EXPECT_EQ(out[1], '\b');
    EXPECT_EQ(out[3], '\b');
    EXPECT_EQ(out[4], ' ');
    freeindex();
    setvalue("display", 1);
    setvalue("files", 1);
    out.clear();
    ASSERT_EQ(indexdrive(), 1);
    EXPECT_EQ(out, " indexing...\rDOS\r");
}

} // namespace
