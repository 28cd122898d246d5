// The reports on FAT32 images made by mkfs.fat -F 32 and filled by mtools: --owners
// against The Sleuth Kit (istat's clusters for every data sector, ifind -d and ffind for
// a sample), --find against grep, --check clean on fresh images and naming the place of
// each crafted fault of a table.
#include "fat32_fixture.h"
#include "support/tsk.h"
#include <algorithm>
#include <set>

namespace {

using namespace rtest;
using itest::le;

const std::string &image(int k) { return vxsharedimage(fat32plan(fat32kinds[k])); }

// Where a FAT32 image keeps its records, from its boot record.
struct layout32 {
    uint32_t secsize, res, fatsecs, nfats, spc, root, datasec;
    explicit layout32(const std::string &img)
    {
        std::string b = readbytes(img, 0, 64);
        auto n = [&](int at, int w) {
            uint32_t v = 0;
            for (int i = w - 1; i >= 0; i--) v = v << 8 | (uint8_t)b[at + i];
            return v;
        };
        secsize = n(11, 2), spc = n(13, 1), res = n(14, 2), nfats = n(16, 1), fatsecs = n(36, 4), root = n(44, 4);
        datasec = res + nfats * fatsecs;
    }
    uint64_t fatentry(uint32_t k, uint32_t c) const { return (uint64_t)(res + k * fatsecs) * secsize + 4 * c; }
    uint64_t clusterbyte(uint32_t c) const { return ((uint64_t)datasec + (uint64_t)(c - 2) * spc) * secsize; }
};

void fat32(const std::string &img, int copies, std::initializer_list<std::pair<uint32_t, uint32_t>> e)
{
    layout32 l(img);
    for (int k = 0; k < copies; k++)
        for (auto [c, v] : e) vxpatch(img, l.fatentry((uint32_t)k, c), le(v, 4));
}

std::string backslashed(std::string p)
{
    std::replace(p.begin(), p.end(), '/', '\\');
    return "\\" + p;
}

// Every data sector of the 64 MB image: its cluster, its place in it and its owner as
// istat lists the clusters of every entry and of the root (inode 2).
TEST(Fat32Owners, EveryDataSectorAgreesWithIstat)
{
    const std::string &img = image(0);
    itest::tsklayout lay = itest::tsklayoutof(img);
    std::vector<itest::tskentry> truth = itest::tskentries(img);
    std::map<std::string, std::string> shortof = itest::shortpaths(truth);
    std::map<uint32_t, std::pair<std::string, std::string>> owner;   // cluster: long, short
    for (uint32_t c : istatclusters(img, 2)) owner[c] = {"\\", "\\"};
    ASSERT_GT(owner.size(), 2u);      // the root over several clusters
    size_t fragments = 0;
    for (auto &e : truth) {
        for (uint32_t c : e.clusters) owner[c] = {backslashed(e.path), shortof[e.path]};
        for (size_t i = 1; i < e.clusters.size(); i++) fragments += e.clusters[i] != e.clusters[i - 1] + 1;
    }
    ASSERT_GE(fragments, 2u);           // the fragmented file, the root
    // the deleted file's clusters: free, most likely its data
    std::vector<uint32_t> gone;
    for (const tskname &n : vxfls(img, "-rd"))
        if (n.name.find("Gone.txt") != std::string::npos) gone = istatclusters(img, n.inode);
    ASSERT_FALSE(gone.empty());
    for (uint32_t c : gone) owner[c] = {"deleted \\Gone.txt", "deleted \\GONE.TXT"};
    long first = lay.clusterarea, last = first + (lay.maxclust - 1) * lay.clustsecs - 1;
    rptresult r = report({"--owners", std::to_string(first) + "-" + std::to_string(last), img});
    ASSERT_EQ(r.code, 1) << r.err;
    ASSERT_EQ(r.rows.size(), (size_t)(last - first + 1)) << r.err;
    unsigned bad = 0;
    for (long s = first; s <= last; s++) {
        const auto &row = r.rows[(size_t)(s - first)];
        uint32_t c = (uint32_t)((s - first) / lay.clustsecs + 2);
        auto it = owner.find(c);
        std::vector<std::string> want = {std::to_string(s), "data", std::to_string(c),
                                         std::to_string((s - first) % lay.clustsecs),
                                         it == owner.end() ? "free" : it->second.first,
                                         it == owner.end() ? "free" : it->second.second};
        if (row != want && ++bad <= 5)
            ADD_FAILURE() << "sector " << s << ": " << ::testing::PrintToString(row) << ", want "
                          << ::testing::PrintToString(want);
    }
    EXPECT_EQ(bad, 0u);
}

// A sample of sectors of each image (the first and last of every entry's clusters, the
// root's, the system area's and a stride through the rest), each asked of ifind -d and
// the inode it names of ffind.
TEST(Fat32Owners, SampleAgreesWithIfindAndFfind)
{
    for (int k : {0, 1}) {
        SCOPED_TRACE(fat32kinds[k].name);
        const std::string &img = image(k);
        itest::tsklayout lay = itest::tsklayoutof(img);
        tskfs fs = vxfsstat(img);
        std::set<long> sample = {0, 1, 6, fs.fatsec, lay.clusterarea - 1};
        for (auto &e : itest::tskentries(img))
            for (uint32_t c : {e.clusters.empty() ? 0u : e.clusters.front(), e.clusters.empty() ? 0u : e.clusters.back()})
                if (c) sample.insert(lay.clusterarea + (long)(c - 2) * lay.clustsecs);
        for (uint32_t c : istatclusters(img, 2)) sample.insert(lay.clusterarea + (long)(c - 2) * lay.clustsecs);
        for (long s = lay.clusterarea; s <= fs.lastsec; s += fs.lastsec / 40) sample.insert(s);
        std::string list, lines;
        for (long s : sample) {
            list += (list.empty() ? "" : ",") + std::to_string(s);
            if (s >= lay.clusterarea) lines += std::to_string(s) + "\n";     // ifind -d takes data sectors
        }
        std::string dir = vxtempdir();
        vxwritefile(dir + "/sample", lines);
        std::string found = vxshout("xargs -P 8 -n 20 sh -c 'for s; do echo \"$s $(ifind -d $s \"" + img +
                                    "\")\"; done' _ < '" + dir + "/sample'");
        std::map<long, std::string> pathof;
        std::map<std::string, std::string> inodepath;
        std::istringstream in(found);
        for (std::string line; std::getline(in, line);) {
            long s = atol(line.c_str());
            std::string inode = line.substr(line.find(' ') + 1);
            if (inode == "Inode not found" || inode.empty()) continue;
            if (!inodepath.count(inode)) {
                std::string p = vxshout("ffind '" + img + "' " + inode);
                p = p.substr(0, p.find('\n'));
                // "/" the root, "* /Gone.txt" a deleted entry, "/Documents/..." the rest
                bool deleted = p.rfind("* ", 0) == 0;
                if (deleted) p = p.substr(2);
                inodepath[inode] = (deleted ? "deleted " : "") + (p == "/" ? "\\" : backslashed(p.substr(1)));
            }
            pathof[s] = inodepath[inode];
        }
        rptresult r = report({"--owners", list, img});
        ASSERT_EQ(r.rows.size(), sample.size()) << dump(r);
        unsigned bad = 0, owned = 0;
        for (const auto &row : r.rows) {
            long s = atol(row[0].c_str());
            std::string want = s < fs.fatsec ? "BOOT" : s < lay.clusterarea ? (s < fs.fatsec + (lay.clusterarea - fs.fatsec) / 2 ? "FAT 1" : "FAT 2") : "data";
            std::string o = s < lay.clusterarea ? "-" : pathof.count(s) ? pathof[s] : "free";
            owned += o != "free" && o != "-";
            if ((row[1] != want || row[4] != o) && ++bad <= 5)
                ADD_FAILURE() << "sector " << s << ": " << row[1] << " " << row[4] << ", want " << want << " " << o;
        }
        EXPECT_EQ(bad, 0u);
        EXPECT_GT(owned, 20u);
    }
}

// Every place of a text, against grep -b -o -a -F on the image's bytes: in a file, in a
// deleted one, in a long name's entry, and none.
TEST(Fat32Find, EveryPlaceThatGrepFinds)
{
    const std::string &img = image(0);
    for (const char *text : {"needle", "Root file number 3", "\\x00\\x00\\x00\\x00\\xF8\\xFF\\xFF\\x0F", "NOSUCHTEXT"}) {
        SCOPED_TRACE(text);
        rptresult r = report({"--find", text, img});
        std::string bytes = text;
        if (bytes[0] == '\\') bytes = std::string("\x00\x00\x00\x00\xF8\xFF\xFF\x0F", 8);
        std::string pat = vxtempdir() + "/pat";
        vxwritefile(pat, bytes);
        std::vector<std::string> want;
        if (bytes.find('\0') == std::string::npos) {
            want = vxlines(vxshout("LC_ALL=C grep -b -o -a -F -f '" + pat + "' '" + img + "' | cut -d: -f1"));
        } else {
            std::string all = readall(img);
            for (size_t p = all.find(bytes); p != std::string::npos; p = all.find(bytes, p + bytes.size()))
                want.push_back(std::to_string(p));
        }
        EXPECT_EQ(column(r, 2), want) << dump(r);
        EXPECT_EQ(r.code, want.empty() ? 0 : 1);
    }
    // the deleted file's text is named with it
    rptresult r = report({"--find", "another needle", img});
    ASSERT_EQ(r.rows.size(), 1u) << dump(r);
    EXPECT_EQ(r.rows[0][5], "deleted \\Gone.txt");
}

TEST(Fat32Check, FreshImagesReportNothing)
{
    for (int k : {0, 1, 2}) {
        SCOPED_TRACE(fat32kinds[k].name);
        const std::string &img = image(k);
        ASSERT_EQ(fsck(img), 0);
        rptresult r = report({"--check", img});
        EXPECT_EQ(r.code, 0) << dump(r);
        EXPECT_EQ(r.out, "kind\tsector\toffset\tcluster\tfield\tvalue\towner\twhy\tshort\n");
    }
}

// The first cluster and the clusters of a file of the 64 MB image, by --list.
uint32_t startof(const std::string &img, const std::string &path)
{
    for (const auto &row : report({"--list", img}).rows)
        if (row[0] == path) return (uint32_t)atol(row[4].c_str());
    ADD_FAILURE() << path << " not listed";
    return 0;
}

struct fault32 {
    const char *what;
    // the damage, given the image and the first clusters of \A.BIN (10 clusters of 512
    // bytes) and \C.BIN
    void (*make)(const std::string &img, uint32_t a, uint32_t c);
    bool fsckdamaged;           // fsck.fat -n calls it damaged
    const char *kind, *field, *why;
    long sector, offset;        // the place named (-1: the FAT 1 entry of cluster a + 9)
};

enum : uint32_t { EOC = 0x0FFFFFFF };

const fault32 faults[] = {
    // what, damage, fsck, kind, field, why, sector, offset
    {"FSInfo free count wrong", [](const std::string &i, uint32_t, uint32_t) { vxpatch(i, 512 + 488, le(1234, 4)); },
     true, "fsinfo", "free clusters", "FAT 1 has", 1, 488},
    {"FSInfo without its signature", [](const std::string &i, uint32_t, uint32_t) { vxpatch(i, 512, "XXXX"); },
     true, "fsinfo", "FSInfo lead signature", "the sector is no FSInfo record", 1, 0},
    {"FSInfo next free off the disk", [](const std::string &i, uint32_t, uint32_t) { vxpatch(i, 512 + 492, le(0x0FFFFFF0, 4)); },
     false, "fsinfo", "next free cluster", "names no cluster: the clusters are 2..", 1, 492},
    {"FAT copies differ", [](const std::string &i, uint32_t a, uint32_t) { fat32(i, 1, {{a + 9, a + 20}}); },
     true, "fat", "FAT 1, FAT 2", "the FAT copies differ", -1, -1},
    {"a cross-link", [](const std::string &i, uint32_t a, uint32_t c) { fat32(i, 2, {{a + 9, c}}); },
     true, "cross", "owners", "in two chains", -2, -2},
    {"a loop", [](const std::string &i, uint32_t a, uint32_t) { fat32(i, 2, {{a + 9, a}}); },
     true, "chain", "next cluster", "the chain loops back to cluster", -1, -1},
    {"root cluster out of range", [](const std::string &i, uint32_t, uint32_t) { vxpatch(i, 44, le(0x00FFFFFF, 4)); },
     true, "boot", "root cluster", "names no cluster: the clusters are 2..129023", 0, 44},
    {"root cluster free", [](const std::string &i, uint32_t, uint32_t) { vxpatch(i, 44, le(100000, 4)); },
     true, "entry", "start cluster", "the first cluster is free in the FAT", 0, 44},
    {"start cluster's high word off the disk", [](const std::string &i, uint32_t, uint32_t) {
         // A.BIN's entry: the root's first cluster holds the label-less root's first entries
         std::string root = readbytes(i, layout32(i).clusterbyte(layout32(i).root), 512);
         size_t at = root.find("A       BIN");
         if (at != std::string::npos) vxpatch(i, layout32(i).clusterbyte(layout32(i).root) + at + 20, le(0x0100, 2));
     },
     true, "entry", "start cluster", "names no cluster: the clusters are 2..129023", -3, -3},
    // fsck.fat names the first but calls it harmless (exit 0), and lets the second pass
    {"backup boot sector different", [](const std::string &i, uint32_t, uint32_t) { vxpatch(i, 6 * 512 + 3, "X"); },
     false, "backup", "boot record copy", "differs from sector 0 in 1 byte", 6, 3},
    {"FAT32 version 1", [](const std::string &i, uint32_t, uint32_t) { vxpatch(i, 42, le(1, 2)); },
     false, "boot", "version", "a FAT32 of a later version", 0, 42},
};

void PrintTo(const fault32 &f, std::ostream *os) { *os << f.what; }

struct Fat32Faults : ::testing::TestWithParam<fault32> {};

TEST_P(Fat32Faults, NamedWhereTheyLie)
{
    const fault32 &f = GetParam();
    std::string img = vxtempdir() + "/d.img";
    ASSERT_EQ(vxsh("cp --sparse=always '" + image(0) + "' '" + img + "'"), 0);
    uint32_t a = startof(img, "\\A.BIN"), c = startof(img, "\\C.BIN");
    ASSERT_EQ(c, a + 20);
    f.make(img, a, c);
    EXPECT_EQ(fsck(img) != 0, f.fsckdamaged) << "fsck.fat -n on " << f.what;
    layout32 l(img);
    long sector = f.sector, offset = f.offset;
    if (sector == -1 || sector == -2) {
        uint64_t at = l.fatentry(0, a + 9) + (sector == -2 ? 4 * (c - a - 9) : 0);
        sector = (long)(at / l.secsize), offset = (long)(at % l.secsize);
    } else if (sector == -3) {
        std::string root = readbytes(img, l.clusterbyte(l.root), 512);
        sector = (long)l.datasec + (long)(l.root - 2) * l.spc, offset = (long)root.find("A       BIN");
    }
    rptresult r = report({"--check", img});
    ASSERT_EQ(r.code, 1) << dump(r);
    bool seen = false;
    for (const auto &row : r.rows) {
        ASSERT_EQ(row.size(), 9u) << dump(r);
        seen |= row[0] == f.kind && row[4] == f.field && row[7].find(f.why) != std::string::npos &&
                row[1] == std::to_string(sector) && row[2] == std::to_string(offset);
    }
    EXPECT_TRUE(seen) << "no " << f.kind << " record at " << sector << "/" << offset << " on " << f.field
                      << " saying \"" << f.why << "\"\n" << dump(r);
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Table, Fat32Faults, ::testing::ValuesIn(faults),
                         [](const auto &info) { return std::to_string(info.index); });

// The root's chain is a directory's like any other: a loop in it is the root's, named \.
TEST(Fat32Check, RootChainLoopIsTheRoots)
{
    std::string img = vxtempdir() + "/r.img";
    ASSERT_EQ(vxsh("cp --sparse=always '" + image(0) + "' '" + img + "'"), 0);
    std::vector<uint32_t> root = istatclusters(img, 2);
    ASSERT_GE(root.size(), 3u);
    fat32(img, 2, {{root.back(), root.front()}});
    rptresult r = report({"--check", img});
    ASSERT_EQ(r.code, 1) << dump(r);
    ASSERT_FALSE(r.rows.empty());
    EXPECT_EQ(r.rows[0][0], "chain") << dump(r);
    EXPECT_EQ(r.rows[0][3], std::to_string(root.back()));
    EXPECT_EQ(r.rows[0][6], "\\");
    EXPECT_EQ(r.rows[0][7], "the chain loops back to cluster " + std::to_string(root.front()));
}

// With mirroring off (the FAT flags' bit 7) only the active copy is the FAT: damage in
// another copy is none, and the active one's is named where it lies.
TEST(Fat32Check, OnlyTheActiveFatWithMirroringOff)
{
    std::string img = vxtempdir() + "/m.img";
    ASSERT_EQ(vxsh("cp --sparse=always '" + image(0) + "' '" + img + "'"), 0);
    uint32_t a = startof(img, "\\A.BIN");
    for (uint32_t s : {0u, 6u}) vxpatch(img, s * 512 + 40, le(0x81, 2));     // FAT 2 active, mirroring off
    layout32 l(img);
    vxpatch(img, l.fatentry(0, a + 9), le(a, 4));   // a loop in FAT 1 only
    rptresult r = report({"--check", img});
    EXPECT_EQ(r.code, 0) << dump(r);
    vxpatch(img, l.fatentry(1, a + 9), le(a, 4));   // and in FAT 2
    r = report({"--check", img});
    ASSERT_EQ(r.rows.size(), 1u) << dump(r);
    uint64_t at = l.fatentry(1, a + 9);
    char link[16];
    snprintf(link, sizeof link, "0x%08X", a);
    EXPECT_EQ(r.rows[0], (std::vector<std::string>{"chain", std::to_string(at / 512), std::to_string(at % 512),
                                                   std::to_string(a + 9), "next cluster", link, "\\A.BIN",
                                                   "the chain loops back to cluster " + std::to_string(a), "\\A.BIN"}));
}

} // namespace
