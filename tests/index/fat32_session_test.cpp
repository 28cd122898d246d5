// The program on a FAT32 drive in whole sessions, against The Sleuth Kit and mtools: a
// fragmented file above cluster 65535 tracked with n, N and j, a deleted file collected
// into the file buffer and put, a sector changed and written, a start cluster above 65535
// typed into the entry editor, and a sector number past 16 bits saved and restored.
#include "fixture.h"
#include "edit/fixture.h"
#include <cstdio>
#include <memory>
#include <set>

namespace {

using namespace itest;

const std::string mt = "MTOOLS_SKIP_CHECK=1 ";

// 256 MB of 2 KB clusters (131,000 of them). FILLER takes the clusters up to about 71,700,
// so everything after it lies past 16 bits: FRAG.BIN (nine clusters and a bit) fills the
// hole B.DAT left and goes on after C.DAT; GONE.BIN is written and deleted.
struct image32 {
    std::string dir, img, gone;
    uint32_t gonestart = 0;
    image32()
    {
        dir = vxshorttempdir();
        img = vxmkfat(dir, "t32.img", 256u << 20, "-F 32 -s 4 -n DISK32");
        gone = vxpattern(5000, 32);
        vxwritefile(dir + "/gone", gone);
        EXPECT_EQ(vxsh("cd '" + dir + "' && export MTOOLS_SKIP_CHECK=1 I=t32.img && "
                       "head -c 146800000 /dev/zero > filler && mcopy -i $I filler ::FILLER && "
                       "head -c 4096 /dev/zero | tr '\\0' a > a && "
                       "head -c 6144 /dev/zero | tr '\\0' b > b && "
                       "head -c 18439 /dev/zero | tr '\\0' c > c && mcopy -i $I a ::A.DAT && "
                       "mcopy -i $I b ::B.DAT && mcopy -i $I a ::C.DAT && mdel -i $I ::B.DAT && "
                       // FSInfo's next-free hint (sector 1, byte 492) would skip the hole
                       "printf '\\377\\377\\377\\377' | dd of=$I bs=1 seek=1004 conv=notrunc 2>/dev/null && "
                       "mcopy -i $I c ::FRAG.BIN && mcopy -i $I gone ::GONE.BIN && "
                       "echo -n t > t && mcopy -i $I t ::TARGET.TXT && "
                       "echo 'a needle in FAT32' > n && mcopy -i $I n ::NEEDLE.TXT && rm filler"),
                  0);
        std::string o = vxshout(mt + "mshowfat -i '" + img + "' ::GONE.BIN");
        size_t lt = o.find('<');
        if (lt != std::string::npos) gonestart = (uint32_t)atol(o.c_str() + lt + 1);
        EXPECT_EQ(vxsh(mt + "mdel -i '" + img + "' ::GONE.BIN"), 0);
        EXPECT_GT(gonestart, 65535u);
    }
    vxresult run(const std::string &keys, const std::string &ini = "signon off\nverify off\n",
                 std::vector<std::string> more = {}) const
    {
        vxsession s;
        s.args = {img};
        s.args.insert(s.args.end(), more.begin(), more.end());
        s.env["HOME"] = dir;
        s.env["XDG_CONFIG_HOME"] = dir + "/config";
        vxsh("mkdir -p '" + dir + "/config/vorbix'");
        vxwritefile(dir + "/config/vorbix/VORBIX.INI", ini);
        s.keys = keys;
        return vxrun(s);
    }
    const tskentry *entry(const std::string &name) const
    {
        static std::vector<tskentry> all;
        all = tskentries(img);
        for (const tskentry &e : all)
            if (e.name == name) return new tskentry(e);
        return nullptr;
    }
};

const image32 &shared32()
{
    static image32 im;
    return im;
}

// Each "Sector S, Cluster C:P PATH" line of the log whose owner is path.
std::vector<std::pair<unsigned, unsigned>> places(const vxresult &r, const std::string &path)
{
    std::vector<std::pair<unsigned, unsigned>> v;
    for (const std::string &l : r.lines) {
        unsigned sec, clust, place;
        int end = 0;
        if (sscanf(l.c_str(), "Sector %u, Cluster %u:%u %n", &sec, &clust, &place, &end) == 3 && end &&
            l.substr((size_t)end) == path)
            v.push_back({clust, place});
    }
    return v;
}

TEST(Fat32Session, TrackedFileVisitsIstatsClusters)
{
    const image32 &im = shared32();
    std::unique_ptr<const tskentry> frag(im.entry("FRAG.BIN"));
    ASSERT_TRUE(frag);
    std::vector<uint32_t> up = frag->clusters;
    ASSERT_EQ(up.size(), 10u);
    std::sort(up.begin(), up.end());
    ASSERT_NE(up.back() - up.front(), 9u) << "FRAG.BIN is not fragmented";
    ASSERT_GT(up.front(), 65535u);

    std::string keys = "<F10>frag.bin<Enter><C-t>y";
    std::vector<std::pair<unsigned, unsigned>> want = {{up[0], 1}};
    for (size_t i = 0; i < up.size(); i++)
        for (unsigned p = 1; p <= 4; p++)
            if (i || p > 1) { keys += "n"; want.push_back({up[i], p}); }
    keys += "n";                                // from the last sector back to the first
    want.push_back({up[0], 1});
    for (size_t i = 1; i < up.size(); i++) { keys += "N"; want.push_back({up[i], 1}); }
    for (size_t i = up.size() - 1; i-- > 0;) { keys += "b"; want.push_back({up[i], 1}); }
    for (size_t i = 1; i < up.size(); i++) { keys += "j"; want.push_back({up[i], 1}); }
    vxresult r = im.run(keys + "<Esc>q", "signon off\nverify off\nfiles on\n");
    EXPECT_TRUE(loghas(r.log, "\\FRAG.BIN locked")) << r.log;
    EXPECT_EQ(places(r, "\\FRAG.BIN"), want) << r.log;
}

TEST(Fat32Session, DeletedFileCollectedAndPutEqualsItsBytes)
{
    const image32 &im = shared32();
    // its clusters follow one another: A and N A... collect them, Ctrl-U trims the last
    size_t n = (im.gone.size() + 2047) / 2048;
    std::string keys = "S" + std::to_string(im.gonestart) + "<Enter>";
    for (size_t i = 0; i < n; i++) keys += i ? "NA" : "A";
    keys += "<C-u>" + std::to_string(n * 2048 - im.gone.size()) + "<Enter><C-p>~/back.bin<Enter><Esc>q";
    vxresult r = im.run(keys);
    EXPECT_EQ(vxreadfile(im.dir + "/back.bin"), im.gone) << r.log;
}

TEST(Fat32Session, ChangedSectorIsTheOnlyOneWritten)
{
    image32 im;                                 // written to: one of its own
    std::unique_ptr<const tskentry> frag(im.entry("FRAG.BIN"));
    ASSERT_TRUE(frag);
    uint32_t c = frag->clusters[3];
    tsklayout lay = tsklayoutof(im.img);
    unsigned s = (unsigned)(lay.clusterarea + (long)(c - 2) * lay.clustsecs + 1);
    std::string before = vxreadfile(im.img);
    vxresult r = im.run("<A-w>S" + std::to_string(c) + "<Enter>nc4<Enter>41.wq", edit::WRITEINI);
    std::string data = edit::sectorof(before, s);
    data[4] = 0x41;
    EXPECT_TRUE(edit::changedonly(before, vxreadfile(im.img), s, data)) << r.log;
    EXPECT_TRUE(loghas(r.log, "Sector " + std::to_string(s) + ", Cluster " + std::to_string(c) + ":2"));
}

TEST(Fat32Session, StartClusterTypedInTheEntryEditorIsIstats)
{
    image32 im;
    std::unique_ptr<const tskentry> target(im.entry("TARGET.TXT"));
    ASSERT_TRUE(target);
    std::unique_ptr<const tskentry> frag(im.entry("FRAG.BIN"));
    uint32_t to = frag->clusters[0];
    char digits[16];
    snprintf(digits, sizeof digits, "%09u", to);
    // the root's first sector; T finds the entry, six Tabs lead to the start cluster and
    // six Shift-Tabs back to where '.' ends the editor
    vxresult r = im.run(std::string("<A-w><Home><C-d>T<Tab><Tab><Tab><Tab><Tab><Tab>") + digits +
                            "<S-Tab><S-Tab><S-Tab><S-Tab><S-Tab><S-Tab>.wq",
                        edit::WRITEINI);
    EXPECT_TRUE(loghas(r.log, "TARGET  .TXT")) << r.log;
    std::string st = vxshout("istat '" + im.img + "' " + std::to_string(target->inode));
    tsklayout lay = tsklayoutof(im.img);
    long first = lay.clusterarea + (long)(to - 2) * lay.clustsecs;
    EXPECT_NE(st.find("Sectors:\n" + std::to_string(first) + " "), std::string::npos) << st << r.log;
    // the directory view shows both words of it
    r = im.run("<Home><S-F4>q");
    char line[32];
    snprintf(line, sizeof line, " %9u         1", to);
    EXPECT_TRUE(loghas(r.log, line)) << r.log;
}

// The drive-wide find names the place and its owner; the free-cluster moves go to the
// free clusters around a cluster past 16 bits, the home and end moves to a file's ends.
TEST(Fat32Session, FindAndMovesPastSixteenBits)
{
    const image32 &im = shared32();
    std::unique_ptr<const tskentry> needle(im.entry("NEEDLE.TXT")), frag(im.entry("FRAG.BIN"));
    ASSERT_TRUE(needle && frag);
    tsklayout lay = tsklayoutof(im.img);
    auto first = [&](uint32_t c) { return std::to_string(lay.clusterarea + (long)(c - 2) * lay.clustsecs); };
    uint32_t n = needle->clusters[0];
    ASSERT_GT(n, 65535u);
    vxresult r = im.run("fneedle<Space>in<Space>FAT32<Enter><A-x>", "signon off\nverify off\nfiles on\n");
    EXPECT_TRUE(loghas(r.log, "Sector " + first(n) + ", Cluster " + std::to_string(n) + ":1 \\NEEDLE.TXT"))
        << r.log;
    // GONE.BIN's clusters are free again: the first free one after FRAG.BIN's first
    std::vector<uint32_t> up = frag->clusters;
    std::sort(up.begin(), up.end());
    uint32_t c = up[0];
    std::string keys = "S" + std::to_string(c) + "<Enter><C-End><C-Home><S-Right>";
    r = im.run(keys + "<A-x>", "signon off\nverify off\nfiles on\n");
    std::set<uint32_t> used;
    for (const tskentry &e : tskentries(im.img)) used.insert(e.clusters.begin(), e.clusters.end());
    uint32_t nextfree = c + 1;
    while (used.count(nextfree) || nextfree == 2) nextfree++;
    EXPECT_TRUE(loghas(r.log, "Sector " + first(nextfree) + ", Cluster " + std::to_string(nextfree) + ":1\n"))
        << r.log;
    EXPECT_TRUE(loghas(r.log, "end file\n\nSector " + first(up.back()))) << r.log;
    EXPECT_TRUE(loghas(r.log, "home file\n\nSector " + first(up.front()))) << r.log;
}

TEST(Fat32Session, SectorPastSixteenBitsSavedAndRestored)
{
    const image32 &im = shared32();
    vxresult r = im.run("<C-s>400000<Enter><C-y><A-x>", "signon off\nverify off\n", {"/@"});
    EXPECT_TRUE(loghas(r.log, "saving")) << r.log;
    r = im.run("<A-x>", "signon off\nverify off\n", {"/@", "+r"});
    EXPECT_EQ(vxlastsector(r.log), 400000) << r.log;
}

}  // namespace

namespace {

// F1 on a FAT32 drive with more than 4 GB free: the free space mtools finds, not cut to
// 32 bits; F3 counts what fls lists.
TEST(Fat32Session, ListingOfALargeDrive)
{
    std::string dir = vxshorttempdir(), img = vxmkfat(dir, "l32.img", 8ull << 30, "-F 32 -n LIST32");
    ASSERT_EQ(vxsh("cd '" + dir + "' && export MTOOLS_SKIP_CHECK=1 I=l32.img && mmd -i $I ::SUB && "
                   "echo hello > h && mcopy -i $I h '::a long name.txt' && mcopy -i $I h ::SUB/H.TXT"), 0);
    std::string o = vxshout(mt + "mdir -i '" + img + "' :: | grep 'bytes free'"), bytes;
    for (char c : o)
        if (c >= '0' && c <= '9') bytes += c;
        else if (c == 'b') break;
    ASSERT_GE(bytes.size(), 10u);      // past 4 GB
    vxsession s;
    s.args = {img, "+f"};
    s.keys = "<F1><F3>";
    s.ini = "signon off\n";
    vxresult r = vxrun(s);
    EXPECT_TRUE(loghas(r.log, " ALONGN~1.TXT        6\n\n file space 6, disk space " + bytes + "\n")) << r.log;
    EXPECT_TRUE(loghas(r.log, "Drive Size: " + std::to_string((vxnumber(vxfsstat(img).text, "Total Range: 0 - ") + 1) * 512)))
        << r.log;
    EXPECT_TRUE(loghas(r.log, " 3 Files, 2 Directories")) << r.log;
}

}  // namespace
