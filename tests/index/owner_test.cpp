// The owner of every cluster, checked against The Sleuth Kit on images that mkfs.fat and
// mtools make the way people make them: long names, a label, directories eight deep, a
// directory over several clusters and fragmented by files written between its entries,
// fragmented files, empty files and a deleted one.
#include "fixture.h"
#include <set>

namespace {

using namespace itest;

// The same tree on every image; sizes in units of the image's cluster (u).
std::string filltree(const std::string &u)
{
    return
        "mkdir -p T; cd T;"
        "head -c $((2*" + u + ")) /dev/zero | tr '\\0' a > a; "
        "head -c $((3*" + u + ")) /dev/zero | tr '\\0' b > b; "
        "head -c $((9*" + u + "+7)) /dev/zero | tr '\\0' c > c; : > empty;"
        // fragmented: FRAG fills the hole B leaves and goes on after C
        "mcopy -i \"$I\" a ::A.DAT; mcopy -i \"$I\" b ::B.DAT; mcopy -i \"$I\" a ::C.DAT;"
        "mdel -i \"$I\" ::B.DAT;"
        // FAT32's FSInfo hint would send FRAG.BIN past the hole: it is made unknown
        "if [ -n \"$HINT\" ]; then printf '\\377\\377\\377\\377' |"
        "  dd of=\"$I\" bs=1 seek=$HINT conv=notrunc 2>/dev/null; fi;"
        "mcopy -i \"$I\" c ::FRAG.BIN;"
        "mcopy -i \"$I\" empty ::EMPTY.TXT; mcopy -i \"$I\" a '::A file with a long name.txt';"
        "mcopy -i \"$I\" empty '::empty with a long name';"
        "mmd -i \"$I\" ::D1 ::D1/D2 ::D1/D2/D3 ::D1/D2/D3/D4 ::D1/D2/D3/D4/D5"
        "   ::D1/D2/D3/D4/D5/D6 ::D1/D2/D3/D4/D5/D6/D7 ::D1/D2/D3/D4/D5/D6/D7/D8;"
        "mcopy -i \"$I\" a '::D1/D2/D3/D4/D5/D6/D7/D8/Deepest file.txt';"
        "mcopy -i \"$I\" b ::D1/D2/D3/MID.TXT;"
        // a directory of many entries, with files elsewhere written between them
        "mmd -i \"$I\" '::Many Entries';"
        "for i in $(seq 1 40); do mcopy -i \"$I\" a \"::Many Entries/entry number $i.txt\";"
        "  [ $((i % 10)) = 0 ] && mcopy -i \"$I\" a ::BETWEEN$i.TXT; done; :";
}

struct ownerimage {
    const char *what;
    uint64_t bytes;
    const char *mkfs;
    const char *unit;       // bytes of a cluster, for the file sizes
    const char *label;
    const char *pre;        // shell variables for the tree (HINT: FSInfo's next-free hint)
    const char *extra;      // more shell commands on the image
};

const ownerimage ownerimages[] = {
    // what                       bytes     mkfs.fat arguments               cluster label
    {"FAT12 floppy",              1474560,  "-n FLOPPY",                     "512",  "FLOPPY", "", ""},
    {"FAT16, 512-byte sectors",   16 << 20, "-F 16 -n DISK16 -s 4",          "2048", "DISK16", "", ""},
    {"FAT16, 2048-byte sectors",  32 << 20, "-F 16 -S 2048 -s 1 -n BIGSECT", "2048", "BIGSECT", "", ""},
    // links to clusters from 0x8000 on read as negative 16-bit numbers: the chain of a
    // file across that line must still be followed to its end
    {"FAT16 of 65,000 clusters",  32 << 20, "-F 16 -s 1 -n MANY",            "512",  "MANY", "",
     "head -c 20000000 /dev/zero > big; mcopy -i \"$I\" big ::D1/D2/BIG.BIN"},
    // FAT32: 129,000 clusters, a file across cluster 65536, the root a chain of several
    {"FAT32, 64 MB",              64 << 20, "-F 32 -n DISK32",               "512",  "DISK32",
     "HINT=1004",               // FSInfo (sector 1) at 492: the next free cluster
     "head -c 40000000 /dev/zero > big; mcopy -i \"$I\" big ::D1/D2/BIG.BIN;"
     "for i in $(seq 1 30); do mcopy -i \"$I\" a \"::root entry with a long name $i\"; done"},
};

void PrintTo(const ownerimage &im, std::ostream *os) { *os << im.what; }

// Cluster runs written as the maps write them: "a ", "a b ", "a-b ".
std::string runs(const std::set<uint32_t> &c)
{
    std::string t;
    for (auto it = c.begin(); it != c.end();) {
        uint32_t a = *it, b = a;
        while (++it != c.end() && *it == b + 1) b = *it;
        t += std::to_string(a) + (b == a ? "" : b == a + 1 ? " " : "-");
        t += b == a ? " " : std::to_string(b) + " ";
    }
    return t;
}

// The clusters of mshowfat's "<a-b> <c>" runs.
std::set<uint32_t> mshowfat(const std::string &img, const std::string &paths)
{
    std::set<uint32_t> c;
    std::string o = vxshout("MTOOLS_SKIP_CHECK=1 mshowfat -i '" + img + "' " + paths);
    for (size_t p = o.find('<'); p != std::string::npos; p = o.find('<', p + 1)) {
        unsigned a = 0, b = 0;
        int n = sscanf(o.c_str() + p, "<%u-%u>", &a, &b);
        for (unsigned x = a; x <= (n == 2 ? b : a); x++) c.insert(x);
    }
    return c;
}

// The clusters of fsstat's FAT contents, which it gives in sectors.
std::set<uint32_t> fsstatused(const std::string &img)
{
    tsklayout lay = tsklayoutof(img);
    std::string o = vxshout("fsstat '" + img + "'");
    std::istringstream in(o.substr(o.find("FAT CONTENTS")));
    std::set<uint32_t> c;
    std::string line;
    while (std::getline(in, line)) {
        long a = 0, b = 0;
        if (sscanf(line.c_str(), "%ld-%ld", &a, &b) != 2) continue;
        for (long s = a; s <= b; s++) c.insert((uint32_t)((s - lay.clusterarea) / lay.clustsecs + 2));
    }
    return c;
}

struct Owners : Index, ::testing::WithParamInterface<ownerimage> {};

TEST_P(Owners, EveryClusterAgreesWithTheSleuthKit)
{
    const ownerimage &im = GetParam();
    SCOPED_TRACE(im.what);
    std::string dir = vxtempdir(), img = vxmkfat(dir, "o.img", im.bytes, im.mkfs);
    vxsh("cd '" + dir + "' && export MTOOLS_SKIP_CHECK=1 I='" + img + "' " + im.pre + " && " +
         filltree(im.unit) + "; " + im.extra);
    std::vector<tskentry> truth = tskentries(img);
    std::map<std::string, std::string> paths = shortpaths(truth);
    ASSERT_GT(truth.size(), 60u);

    ASSERT_EQ(build(img), 1) << out;
    std::map<uint32_t, const tskentry *> ownerof;
    unsigned withclusters = 0, dirs = 1;
    // FAT32's root is a chain of the data area, istat's inode 2: marked ROOT, no owner.
    std::vector<uint32_t> root;
    if (diskinfo.fatbits == 32) {
        tsklayout lay = tsklayoutof(img);
        std::istringstream ss(vxshout("istat '" + img + "' 2 | sed '1,/^Sectors:/d'"));
        for (long s; ss >> s;)
            if (s >= lay.clusterarea && (s - lay.clusterarea) % lay.clustsecs == 0)
                root.push_back((uint32_t)((s - lay.clusterarea) / lay.clustsecs + 2));
        EXPECT_GT(root.size(), 1u);
    }
    for (const tskentry &e : truth) {
        for (uint32_t c : e.clusters) {
            EXPECT_EQ(ownerof.count(c), 0u) << "cluster " << c << " twice";
            ownerof[c] = &e;
        }
        withclusters += !e.clusters.empty();
        dirs += e.dir;
    }
    unsigned mismatches = 0;
    for (uint32_t c = 2; c <= diskinfo.maxclust; c++) {
        std::string want = "\nSector " + std::to_string(clustsector(c)) +
                           ", Cluster " + std::to_string(c) + ":1";
        for (size_t k = 0; k < root.size(); k++)
            if (root[k] == c)
                want += "  ROOT " + std::to_string(k * diskinfo.clustsecs + 1) + ":" +
                        std::to_string(root.size() * diskinfo.clustsecs);
        auto it = ownerof.find(c);
        if (it != ownerof.end())
            want += " " + paths[it->second->path] + (it->second->dir ? " <DIR>" : "");
        std::string got = statusof(c);
        if (got != want && ++mismatches <= 5) ADD_FAILURE() << got << " != " << want;
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_STREQ(diskinfo.volume, im.label);   // not a piece of a long name

    // M lists the free runs fsstat and mshowfat agree on; m of FRAG.BIN its runs.
    std::string all;
    for (const tskentry &e : truth) all += " '::" + e.path + "'";
    std::set<uint32_t> used = fsstatused(img), free, chains = mshowfat(img, all);
    chains.insert(root.begin(), root.end());
    EXPECT_EQ(used, chains);
    for (uint32_t c = 2; c <= diskinfo.maxclust; c++)
        if (!used.count(c)) free.insert(c);
    sector = clustsector(2);
    out.clear();
    mapfreecmd('M');
    EXPECT_EQ(out, "\n" + runs(free));
    std::set<uint32_t> frag = mshowfat(img, "::FRAG.BIN");
    ASSERT_GT(frag.size(), 1u);
    EXPECT_NE(*frag.rbegin() - *frag.begin() + 1u, frag.size()) << "FRAG.BIN is in one piece";
    sector = clustsector(*frag.begin());
    out.clear();
    mapfilecmd('m');
    EXPECT_EQ(out, "\\FRAG.BIN\n" + runs(frag));

    // F3 counts what fls lists; an empty file owns no cluster and gets no record.
    out.clear();
    countfilescmd(0x3D00);
    EXPECT_EQ(out, " " + std::to_string(withclusters) + " Files, " +
                       std::to_string(dirs) + " Directories");
    freeindex();
}

// One test a row, so that the images are made and compared side by side.
INSTANTIATE_TEST_SUITE_P(Images, Owners, ::testing::ValuesIn(ownerimages),
                         [](const auto &info) { return std::to_string(info.index); });

} // namespace
