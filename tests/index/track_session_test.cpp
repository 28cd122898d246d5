// Tracking in whole sessions: a fragmented file walked end to end visits the clusters
// The Sleuth Kit lists, in ascending order, with the file offsets in the dump addresses;
// the keys that would leave the file do nothing; the quit keys end the tracking.
#include "fixture.h"
#include <cstdio>

namespace {

using namespace itest;

vxresult session(const std::string &img, const std::string &keys, const std::string &ini = "")
{
    vxsession s;
    s.args = {img, "+f"};
    s.keys = keys;
    s.ini = "signon off\n" + ini;
    return vxrun(s);
}

// A FAT16 drive of 2048-byte clusters (four sectors): FRAG.BIN of nine clusters and a bit
// fills the hole B.DAT left and goes on after C.DAT.
std::string fragimage(const std::string &dir)
{
    std::string img = vxmkfat(dir, "t.img", 16 << 20, "-F 16 -s 4");
    EXPECT_EQ(vxsh("cd '" + dir + "' && export MTOOLS_SKIP_CHECK=1 I=t.img && "
                   "head -c 4096 /dev/zero | tr '\\0' a > a && "
                   "head -c 6144 /dev/zero | tr '\\0' b > b && "
                   "head -c 18439 /dev/zero | tr '\\0' c > c && mcopy -i $I a ::A.DAT && "
                   "mcopy -i $I b ::B.DAT && mcopy -i $I a ::C.DAT && mdel -i $I ::B.DAT && "
                   "mcopy -i $I c ::FRAG.BIN && mkdir -p sub && mmd -i $I ::SUB && "
                   "echo -n 1 > one && mcopy -i $I one ::SUB/ONE.TXT"), 0);
    return img;
}

struct visit {
    unsigned clust, place;
    long offset;                // the first dump address, -1 when none
    bool operator==(const visit &) const = default;
    friend std::ostream &operator<<(std::ostream &o, const visit &v)
    {
        return o << v.clust << ":" << v.place << "@" << v.offset;
    }
};

// Each status line of the file, with the address of the dump line after it.
std::vector<visit> visits(const vxresult &r, const std::string &path)
{
    std::vector<visit> v;
    for (size_t i = 0; i < r.lines.size(); i++) {
        // "Sector S, Cluster C:P PATH"
        unsigned sec, clust, place;
        int end = 0;
        const std::string &l = r.lines[i];
        if (sscanf(l.c_str(), "Sector %u, Cluster %u:%u %n", &sec, &clust, &place, &end) != 3 ||
            end == 0 || l.substr((size_t)end) != path)
            continue;
        long at = -1;
        if (i + 1 < r.lines.size() && r.lines[i + 1].size() > 9 && r.lines[i + 1][8] == ':')
            at = atol(r.lines[i + 1].c_str());
        v.push_back({clust, place, at});
    }
    return v;
}

TEST(TrackSession, AFragmentedFileEndToEnd)
{
    std::string dir = vxtempdir(), img = fragimage(dir);
    std::vector<uint32_t> c;
    for (const tskentry &e : tskentries(img))
        if (e.name == "FRAG.BIN") c.assign(e.clusters.begin(), e.clusters.end());
    ASSERT_EQ(c.size(), 10u);
    std::vector<uint32_t> up = c;
    std::sort(up.begin(), up.end());
    ASSERT_NE(up.back() - up.front(), 9) << "FRAG.BIN is not fragmented";
    size_t n = up.size();

    std::string keys = "<F10>frag.bin<Enter><C-t>y";
    std::vector<visit> want;
    auto at = [&](size_t i, unsigned place) {
        want.push_back({up[i], place, (long)((i * 4 + place - 1) * 512)});
    };
    at(0, 1);                                   // F10 goes to the lowest cluster
    for (size_t i = 0; i < n; i++)
        for (unsigned p = 1; p <= 4; p++)
            if (i || p > 1) { keys += "n"; at(i, p); }
    keys += "n";                                // from the last sector back to the first
    at(0, 1);
    for (size_t i = 1; i < n; i++) { keys += "N"; at(i, 1); }
    keys += "b";                                // at a first sector: the cluster before
    at(n - 2, 1);
    keys += "j";
    at(n - 1, 1);
    keys += "H";                                // the file's lowest cluster
    at(0, 1);
    keys += "E";                                // and its highest
    at(n - 1, 1);
    keys += "<Right>";                          // wraps to the lowest
    at(0, 1);
    keys += "<Left>";
    at(n - 1, 1);
    vxresult r = session(img, keys);
    std::vector<visit> got = visits(r, "\\FRAG.BIN");
    // the view of F10's move has no offsets yet: tracking starts after it
    ASSERT_FALSE(got.empty()) << r.log;
    got[0].offset = want[0].offset;
    EXPECT_EQ(got, want) << r.log;
    EXPECT_TRUE(loghas(r.log, "\\FRAG.BIN locked"));
    EXPECT_TRUE(loghas(r.log, "(00000)t\u263c"));
}

struct keyrow {
    const char *what;
    const char *keys;           // after the file is tracked
    const char *has;            // in the log, or null
    bool stilltracking;         // the last prompt shows "t"
    bool stays = true;          // the position is F10's
};

const keyrow keyrows[] = {
    {"PgDn, f and s do nothing", "<PgDn>fs<C-s>", "(00000)t\u263cs\n(00000)t\u263c^S", true},
    {"Esc ends it without a question", "<Esc>", "^[ exit tracking\n(00000)\u263c", false},
    {"q asks, and No goes on to quit", "qnn", "q exit tracking? No  exit VORBIX? No", true},
    {"q asks, and Yes ends tracking", "qy", "q exit tracking? Yes", false},
    {"Ctrl-T unlocks", "<C-t>", "^T file unlocked", false},
    {"m maps it", "m", "m map file \\FRAG.BIN\n", true},
    // the list belongs to the index that is built again: tracking ends with it
    {"Ctrl-L logs the drive again", "<C-l>", "\n(00000)\u263c", false, false},
};

TEST(TrackSession, KeysWhileTracking)
{
    std::string dir = vxtempdir(), img = fragimage(dir);
    for (const keyrow &k : keyrows) {
        vxresult r = session(img, std::string("<F10>frag.bin<Enter><C-t>y") + k.keys);
        EXPECT_TRUE(loghas(r.log, k.has)) << k.what;
        std::string last = r.lines.empty() ? "" : r.lines.back();
        for (size_t i = r.lines.size(); i-- > 0;)
            if (r.lines[i].rfind("(00000)", 0) == 0) { last = r.lines[i]; break; }
        EXPECT_EQ(last.rfind("(00000)t", 0) == 0, k.stilltracking) << k.what << "\n" << r.log;
        if (k.stays) {
            EXPECT_EQ(vxlastsector(r.log), vxlastsector(session(img, "<F10>frag.bin<Enter>").log))
                << k.what;
        }
    }
}

TEST(TrackSession, OnlyFilesAreTracked)
{
    std::string dir = vxtempdir(), img = fragimage(dir);
    vxresult r = session(img, "<F10>sub<Enter><C-t>y");
    EXPECT_TRUE(loghas(r.log, "^T track file ? Yes \\SUB locked lock error 0")) << r.log;
    // a one-cluster file: b at its first sector becomes J, which finds nothing else
    r = session(img, "<F10>sub\\one.txt<Enter><C-t>yb");
    EXPECT_TRUE(loghas(r.log, "\\SUB\\ONE.TXT locked\n(00000)t\u263cb\n")) << r.log;
}

} // namespace
