// --map and --map-text: the SVG rendered by rsvg-convert and its pixels read back, each
// cluster's cell in the colour of its owner as The Sleuth Kit gives it; every title
// against --owners; damage drawn, not refused.
#include "fixture.h"
#include <set>

namespace {

using namespace rtest;

const char *const FREE = "eeeeee", *const BAD = "000000", *const LOST = "ff8800", *const CROSS = "e00000",
                  *const MARK = "ff00ff";

struct svgmap {
    std::string svg;
    long cell = 0, cols = 0, x = 0, y = 0, group = 0, last = 0;
    std::map<long, std::string> centre, corner;   // cluster: colour of its cell's centre, corner
};

long attr(const std::string &svg, const std::string &name)
{
    size_t p = svg.find(" " + name + "=\"");
    return p == std::string::npos ? -1 : atol(svg.c_str() + p + name.size() + 3);
}

// The map of an image: written, rendered without the links (they may cross cells), and
// the centre and corner pixel of each cluster's cell read back.
svgmap mapof(const std::string &img, int *code = nullptr)
{
    svgmap m;
    std::string dir = vxtempdir(), svg = dir + "/m.svg";
    rptresult r = report({"--map", svg, img});
    if (code) *code = r.code;
    EXPECT_EQ(r.out, "");
    m.svg = vxreadfile(svg);
    m.cell = attr(m.svg, "data-cell");
    m.cols = attr(m.svg, "data-cols");
    m.x = attr(m.svg, "data-x");
    m.y = attr(m.svg, "data-y");
    m.group = attr(m.svg, "data-group");
    m.last = attr(m.svg, "data-last");
    EXPECT_GT(m.group, 0) << m.svg.substr(0, 600);
    if (m.group <= 0) return m;
    EXPECT_EQ(vxsh("sed '/<g id=\"links\"/,/<\\/g>/d' '" + svg + "' > '" + dir + "/cells.svg' && rsvg-convert '" + dir +
                   "/cells.svg' -o '" + dir + "/m.png'"), 0);
    std::string points;
    for (long c = 2; c <= m.last; c += m.group) {
        long i = (c - 2) / m.group, px = m.x + i % m.cols * m.cell, py = m.y + i / m.cols * m.cell;
        points += std::to_string(px + 3) + " " + std::to_string(py + 3) + "\n" + std::to_string(px + 1) + " " +
                  std::to_string(py + 1) + "\n";
    }
    vxwritefile(dir + "/points", points);
    std::vector<std::string> px = vxlines(vxshout("python3 '" VX_SOURCE_DIR "/tests/tools/pngpixels.py' '" + dir +
                                                  "/m.png' < '" + dir + "/points'"));
    size_t k = 0;
    for (long c = 2; c <= m.last && k + 1 < px.size(); c += m.group, k += 2) {
        m.centre[c] = px[k].substr(px[k].rfind(' ') + 1);
        m.corner[c] = px[k + 1].substr(px[k + 1].rfind(' ') + 1);
    }
    EXPECT_EQ(m.centre.size(), (size_t)((m.last - 2) / m.group + 1));
    return m;
}

// The legend's files and directories: path -> colour.
std::map<std::string, std::string> legendof(const std::string &svg)
{
    std::map<std::string, std::string> v;
    size_t at = svg.find("<g id=\"legend\">");
    for (size_t p = svg.find("fill=\"#", at); p != std::string::npos; p = svg.find("fill=\"#", p + 1)) {
        std::string colour = svg.substr(p + 7, 6);
        size_t t = svg.find("\">", svg.find("<text", p)) + 2, e = svg.find(" (", t);
        std::string label = svg.substr(t, e - t);
        if (label[0] == '\\') v[label.substr(0, label.find(" &lt;DIR&gt;"))] = colour;
    }
    return v;
}

// The owner of each cluster as --owners gives it for the cluster's first sector.
std::map<long, std::string> ownersof(const std::string &img, long last)
{
    itest::tsklayout lay = itest::tsklayoutof(img);
    std::string list;
    for (long c = 2; c <= last; c++) list += (list.empty() ? "" : ",") + std::to_string(lay.clusterarea + (c - 2) * lay.clustsecs);
    std::string lf = vxtempdir() + "/list";
    vxwritefile(lf, list);
    rptresult r = report({"--owners", "@" + lf, img});
    std::map<long, std::string> o;
    for (const auto &row : r.rows) o[atol(row[2].c_str())] = row[4];
    return o;
}

// The floppy of the issue: fragmented files, a deleted file, a bad cluster.
std::string floppy(const std::string &dir)
{
    std::string img = vxmkfat(dir, "f.img", 1474560, "-n MAPPED");
    itest::mt(img, "cd '" + dir + "'; seq 1 900 > s; seq 1 2000 > m; seq 1 9000 > f;"
                   "mcopy -i \"$I\" s ::A.DAT; mcopy -i \"$I\" m ::B.DAT; mcopy -i \"$I\" s ::C.DAT;"
                   "mdel -i \"$I\" ::B.DAT; mcopy -i \"$I\" f ::FRAG.BIN; mmd -i \"$I\" ::DIR;"
                   "mcopy -i \"$I\" s '::DIR/A long name.txt'; mcopy -i \"$I\" m ::D.DAT;"
                   "mdel -i \"$I\" ::C.DAT; mcopy -i \"$I\" f ::FRAG2.BIN");
    fat12(img, 2, {{2000, 0xFF7}});
    return img;
}

// Pixel by pixel: an owner's clusters all in one colour, its own, which the legend
// shows too; free where The Sleuth Kit sees no owner, black where the FAT says bad.
void agrees(const std::string &img, const svgmap &m, const std::set<long> &bad)
{
    std::vector<itest::tskentry> truth = itest::tskentries(img);
    std::map<std::string, std::string> shortof = itest::shortpaths(truth), legend = legendof(m.svg);
    std::map<long, const itest::tskentry *> ownerof;
    for (const auto &e : truth)
        for (uint16_t c : e.clusters) ownerof[c] = &e;
    std::map<const itest::tskentry *, std::string> colourof;
    std::set<std::string> used;
    unsigned wrong = 0, checked = 0;
    for (long c = 2; c <= m.last; c += m.group) {
        // a cell of several clusters takes the colour of their majority
        std::map<const itest::tskentry *, int> votes;
        for (long d = c; d < c + m.group && d <= m.last; d++) votes[bad.count(d) ? nullptr : ownerof.count(d) ? ownerof[d] : nullptr]++;
        const itest::tskentry *major = nullptr;
        int best = 0;
        for (long d = c; d < c + m.group && d <= m.last; d++) {
            const itest::tskentry *k = bad.count(d) ? nullptr : ownerof.count(d) ? ownerof[d] : nullptr;
            if (votes[k] > best) best = votes[k], major = k;
        }
        std::string got = m.centre.at(c), want;
        if (major) {
            auto it = colourof.find(major);
            if (it == colourof.end()) {
                // first cell of this owner: its colour is new and none of the classes'
                EXPECT_FALSE(used.count(got)) << "cluster " << c << " of " << major->path << " in a colour taken";
                for (const char *k : {FREE, BAD, LOST, CROSS, MARK}) EXPECT_NE(got, k) << major->path;
                colourof[major] = got;
                used.insert(got);
                std::string p = shortof[major->path];
                if (legend.count(p)) {
                    EXPECT_EQ(legend[p], got) << p;
                }
            }
            want = colourof[major];
        } else {
            want = bad.count(c) && m.group == 1 ? BAD : FREE;
        }
        checked++;
        if (got != want && ++wrong <= 5) ADD_FAILURE() << "cluster " << c << ": " << got << ", want " << want;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_GT(checked, 100u);
}

TEST(Map, FreshFloppyIsAllFree)
{
    std::string dir = vxtempdir(), img = vxmkfat(dir, "e.img", 1474560, "");
    int code = -1;
    svgmap m = mapof(img, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(m.last, 2848);
    std::set<std::string> colours;
    for (auto &[c, col] : m.centre) colours.insert(col);
    EXPECT_EQ(colours, std::set<std::string>{FREE});
}

TEST(Map, FloppyCellsAgreeWithTheSleuthKit)
{
    std::string dir = vxtempdir(), img = floppy(dir);
    int code = -1;
    svgmap m = mapof(img, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(m.group, 1);
    agrees(img, m, {2000});
    // fragmented files: their runs joined by lines
    size_t at = m.svg.find("<g id=\"links\""), end = m.svg.find("</g>", at);
    size_t paths = 0;
    for (size_t p = m.svg.find("<path", at); p < end; p = m.svg.find("<path", p + 1)) paths++;
    EXPECT_EQ(paths, 2u) << "FRAG.BIN and FRAG2.BIN";
}

// 65,000 clusters: four a cell, each cell the colour of its majority.
TEST(Map, GroupedCellsOfABigDrive)
{
    std::string dir = vxtempdir(), img = vxmkfat(dir, "g.img", 32 << 20, "-F 16 -s 1");
    itest::mt(img, "cd '" + dir + "'; seq 1 2000 > s; head -c 5000000 /dev/zero > big; mmd -i \"$I\" ::D1;"
                   "for i in $(seq 1 40); do mcopy -i \"$I\" s ::D1/F$i.TXT; done; mcopy -i \"$I\" big ::BIG.BIN;"
                   "for i in $(seq 1 20); do mdel -i \"$I\" ::D1/F$((2*i)).TXT; done; mcopy -i \"$I\" big ::BIG2.BIN");
    svgmap m = mapof(img);
    EXPECT_EQ(m.group, 4);
    agrees(img, m, {});
    EXPECT_LT(m.svg.size(), 5u << 20);
}

// A damaged FAT is drawn: loops and disagreeing copies marked in a corner, cross-links
// and lost chains in their colours; and the exit says something was found.
TEST(Map, DamagedFatIsDrawnWithItsDamageMarked)
{
    std::string dir = vxtempdir(), img = vxmkfat(dir, "d.img", 1474560, "");
    itest::mt(img, "cd '" + dir + "'; head -c 1500 /dev/zero > a; head -c 3000 /dev/zero > b;"
                   "mcopy -i \"$I\" a ::A.TXT; mcopy -i \"$I\" b ::B.TXT; mcopy -i \"$I\" a ::C.TXT");
    // A 2-4, B 5-10, C 11-13: C loops, B's first cluster differs in FAT 2, A runs into B,
    // and 30-31 are a lost chain
    fat12(img, 2, {{13, 11}, {4, 5}, {30, 31}, {31, 0xFFF}});
    fat12(img, 1, {{5, 6}});
    std::string f2 = readbytes(img, itest::FLOPPYFAT + 9 * 512, 9 * 512);
    itest::put12(f2, 5, 0xFFF);
    vxpatch(img, itest::FLOPPYFAT + 9 * 512, f2);
    int code = -1;
    svgmap m = mapof(img, &code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(m.corner.at(13), MARK);
    EXPECT_EQ(m.corner.at(5), MARK);
    EXPECT_NE(m.centre.at(13), MARK);
    for (long c = 5; c <= 10; c++) EXPECT_EQ(m.centre.at(c), CROSS) << c;
    EXPECT_EQ(m.centre.at(30), LOST);
    EXPECT_EQ(m.centre.at(31), LOST);
    EXPECT_NE(m.corner.at(2), MARK);
    EXPECT_NE(m.svg.find("<title>cluster 13, sector 44: \\C.TXT; damaged: its chain loops</title>"), std::string::npos);
    EXPECT_NE(m.svg.find("<title>cluster 5, sector 36: \\A.TXT | \\B.TXT; damaged: the FAT copies differ</title>"),
              std::string::npos);
}

// Every title of a cell names what --owners gives for its clusters' first sectors: one
// owner for a run of cells of one owner, each owner and its count in a grouped cell.
TEST(Map, TitlesAgreeWithOwners)
{
    std::string dir = vxtempdir();
    for (std::string img : {floppy(dir), vxmkfat(dir, "g.img", 32 << 20, "-F 16 -s 1")}) {
        if (img.find("g.img") != std::string::npos)
            itest::mt(img, "cd '" + dir + "'; seq 1 3000 > s; for i in $(seq 1 30); do mcopy -i \"$I\" s ::F$i.TXT; done;"
                           "for i in $(seq 1 10); do mdel -i \"$I\" ::F$((3*i)).TXT; done; seq 1 90000 > b; mcopy -i \"$I\" b ::B");
        std::string svg = dir + "/t.svg";
        ASSERT_LE(report({"--map", svg, img}).code, 1);
        std::string s = vxreadfile(svg);
        std::map<long, std::string> owner = ownersof(img, attr(s, "data-last"));
        size_t at = s.find("<g id=\"clusters\">"), end = s.find("</g>", at);
        unsigned titles = 0, wrong = 0;
        long next = 2;
        for (size_t p = s.find("<title>", at); p < end; p = s.find("<title>", p + 1)) {
            std::string t = s.substr(p + 7, s.find("</title>", p) - p - 7);
            long a = 0, b = 0;
            if (sscanf(t.c_str(), "clusters %ld-%ld", &a, &b) != 2 && sscanf(t.c_str(), "cluster %ld", &a) == 1) b = a;
            EXPECT_EQ(a, next) << t;    // the titles cover the clusters in order, each once
            next = b + 1;
            std::string names = t.substr(t.find(": ") + 2);
            std::map<std::string, int> want;
            for (long c = a; c <= b; c++) want[owner[c]]++;
            std::string expect;
            if (want.size() == 1 && (b == a || names.find(" (") == std::string::npos)) {
                expect = want.begin()->first;
            } else {
                for (long c = a; c <= b; c++)
                    if (expect.find(owner[c] + " (") == std::string::npos)
                        expect += (expect.empty() ? "" : ", ") + owner[c] + " (" + std::to_string(want[owner[c]]) + ")";
            }
            titles++;
            if (names != expect && ++wrong <= 5) ADD_FAILURE() << t << " != " << expect;
        }
        EXPECT_EQ(next, attr(s, "data-last") + 1);
        EXPECT_EQ(wrong, 0u);
        EXPECT_GT(titles, 10u);
    }
}

// The text map: a character for each cluster, the largest owners by letter.
TEST(Map, TextGridNamesTheSameOwners)
{
    std::string dir = vxtempdir(), img = floppy(dir);
    rptresult r = report({"--map-text", img});
    EXPECT_EQ(r.code, 0) << dump(r);
    std::vector<std::string> lines = vxlines(r.out);
    ASSERT_GT(lines.size(), 50u);
    EXPECT_EQ(lines[0], "A: MAPPED - FAT12, 2847 clusters of 512 bytes, 1 cluster a character");
    std::map<char, std::string> letter;
    std::string cells;
    for (size_t i = 2; i < lines.size(); i++) {
        const std::string &l = lines[i];
        if (l.size() > 7 && isdigit((unsigned char)l[5])) cells += l.substr(7);
        else if (l.size() > 2 && islower((unsigned char)l[0]) && l[1] == ' ')
            letter[l[0]] = l.substr(2, l.find(" (") - 2);
    }
    ASSERT_EQ(cells.size(), 2847u);
    std::map<long, std::string> owner = ownersof(img, 2848);
    for (long c = 2; c <= 2848; c++) {
        char ch = cells[(size_t)(c - 2)];
        std::string want = owner[c], got = ch == '.' ? "free" : ch == 'B' ? "bad" : letter.count(ch) ? letter[ch] : "#";
        if (got.size() > 6 && got.substr(got.size() - 6) == " <DIR>") got.resize(got.size() - 6);
        if (got != "#") {
            EXPECT_EQ(got, want) << "cluster " << c;
        } else {
            EXPECT_EQ(want.substr(0, 1), "\\") << c;
        }
    }
}

} // namespace
