// The owner of every cluster, checked against The Sleuth Kit on images that mkfs.fat and
// mtools make the way people make them: long names, a label, directories eight deep, a
// directory over several clusters and fragmented by files written between its entries,
// fragmented files, empty files and a deleted one.
#include "fixture.h"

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
        "mdel -i \"$I\" ::B.DAT; mcopy -i \"$I\" c ::FRAG.BIN;"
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
    const char *extra;      // more shell commands on the image
};

const ownerimage ownerimages[] = {
    // what                       bytes     mkfs.fat arguments               cluster label
    {"FAT12 floppy",              1474560,  "-n FLOPPY",                     "512",  "FLOPPY", ""},
    {"FAT16, 512-byte sectors",   16 << 20, "-F 16 -n DISK16 -s 4",          "2048", "DISK16", ""},
    {"FAT16, 2048-byte sectors",  32 << 20, "-F 16 -S 2048 -s 1 -n BIGSECT", "2048", "BIGSECT", ""},
    // links to clusters from 0x8000 on read as negative 16-bit numbers: the chain of a
    // file across that line must still be followed to its end
    {"FAT16 of 65,000 clusters",  32 << 20, "-F 16 -s 1 -n MANY",            "512",  "MANY",
     "head -c 20000000 /dev/zero > big; mcopy -i \"$I\" big ::D1/D2/BIG.BIN"},
};

struct Owners : Index, ::testing::WithParamInterface<ownerimage> {};

TEST_P(Owners, EveryClusterAgreesWithTheSleuthKit)
{
    const ownerimage &im = GetParam();
    SCOPED_TRACE(im.what);
    std::string dir = vxtempdir(), img = vxmkfat(dir, "o.img", im.bytes, im.mkfs);
    vxsh("cd '" + dir + "' && export MTOOLS_SKIP_CHECK=1 I='" + img + "' && " +
         filltree(im.unit) + "; " + im.extra);
    std::vector<tskentry> truth = tskentries(img);
    std::map<std::string, std::string> paths = shortpaths(truth);
    ASSERT_GT(truth.size(), 60u);

    ASSERT_EQ(build(img), 1) << out;
    std::map<uint16_t, const tskentry *> ownerof;
    unsigned withclusters = 0, dirs = 1;
    for (const tskentry &e : truth) {
        for (uint16_t c : e.clusters) {
            EXPECT_EQ(ownerof.count(c), 0u) << "cluster " << c << " twice";
            ownerof[c] = &e;
        }
        withclusters += !e.clusters.empty();
        dirs += e.dir;
    }
    unsigned mismatches = 0;
    for (uint32_t c = 2; c <= diskinfo.maxclust; c++) {
        std::string want = "\nSector " + std::to_string(clustsector((uint16_t)c)) +
                           ", Cluster " + std::to_string(c) + ":1";
        auto it = ownerof.find((uint16_t)c);
        if (it != ownerof.end())
            want += " " + paths[it->second->path] + (it->second->dir ? " <DIR>" : "");
        std::string got = statusof((uint16_t)c);
        if (got != want && ++mismatches <= 5) ADD_FAILURE() << got << " != " << want;
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_STREQ(diskinfo.volume, im.label);   // not a piece of a long name

    // F3 counts what fls lists; an empty file owns no cluster and gets no record.
    out.clear();
    listcmd(0x3D00);
    EXPECT_EQ(out, " " + std::to_string(withclusters) + " Files, " +
                       std::to_string(dirs) + " Directories");
    freeindex();
}

// One test a row, so that the images are made and compared side by side.
INSTANTIATE_TEST_SUITE_P(Images, Owners, ::testing::ValuesIn(ownerimages),
                         [](const auto &info) { return std::to_string(info.index); });

} // namespace
