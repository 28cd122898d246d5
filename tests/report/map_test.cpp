// --map and --map-text: the SVG rendered by rsvg-convert and its pixels read back. Each
// cluster's cell is checked against The Sleuth Kit: a file's cell in the hue family of its
// part of the tree, damage in the colours reserved for it; the legend's figures against
// fsstat, fls and --check; the hues of the parts apart for every common kind of vision;
// every title against --owners.
#include "fat32_fixture.h"
#include "fixture.h"
#include "support/perceptual.h"
#include <algorithm>
#include <set>

namespace {

using namespace rtest;

const char *const FREE = "eeeeee", *const BAD = "000000", *const LOST = "023c3c", *const CROSS = "971b1e",
                  *const MARK = "a104c7", *const DOT = "202020", *const DELETED = "d9c9a3";

struct legendline {
    std::string colour;             // the swatch's fill ("" for a line without one)
    std::string pixel;              // the swatch as rendered
    std::string text;
};

struct svgmap {
    std::string svg;
    long cell = 0, cols = 0, x = 0, y = 0, group = 0, last = 0;
    // cluster (the first of its cell): the colour of the cell's centre, its top left corner
    // (the damage mark) and its bottom right (the dot of a fragmented file)
    std::map<long, std::string> centre, corner, dot;
    std::vector<legendline> legend;
};

long attr(const std::string &svg, const std::string &name, size_t from = 0)
{
    size_t p = svg.find(" " + name + "=\"", from);
    return p == std::string::npos ? -1 : atol(svg.c_str() + p + name.size() + 3);
}

std::string unescape(std::string s)
{
    for (auto [from, to] : {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}})
        for (size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
    return s;
}

// Colours of pixels of a PNG.
std::vector<std::string> pixels(const std::string &png, const std::vector<std::pair<long, long>> &at)
{
    std::string points, dir = vxtempdir();
    for (auto [x, y] : at) points += std::to_string(x) + " " + std::to_string(y) + "\n";
    vxwritefile(dir + "/points", points);
    std::vector<std::string> v;
    for (const std::string &l : vxlines(vxshout("python3 '" VX_SOURCE_DIR "/tests/tools/pngpixels.py' '" + png + "' < '" +
                                                dir + "/points'")))
        v.push_back(l.substr(l.rfind(' ') + 1));
    EXPECT_EQ(v.size(), at.size());
    v.resize(at.size());
    return v;
}

// The map of an image: written, rendered without the links (they may cross cells), and
// three pixels of each cluster's cell and each legend swatch read back.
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
    std::vector<std::pair<long, long>> at;
    for (long c = 2; c <= m.last; c += m.group) {
        long i = (c - 2) / m.group, px = m.x + i % m.cols * m.cell, py = m.y + i / m.cols * m.cell;
        at.insert(at.end(), {{px + 3, py + 3}, {px + 1, py + 1}, {px + 5, py + 5}});
    }
    size_t from = m.svg.find("<g id=\"legend\">");
    for (const std::string &l : vxlines(m.svg.substr(from, m.svg.find("</g>", from) - from))) {
        size_t t = l.find("<text");
        if (t == std::string::npos) continue;
        legendline e;
        size_t f = l.find("fill=\"#");
        if (f < t) {
            e.colour = l.substr(f + 7, 6);
            at.push_back({attr(l, "x") + 5, attr(l, "y") + 5});
        }
        size_t b = l.find('>', t) + 1;
        e.text = unescape(l.substr(b, l.find("</text>") - b));
        m.legend.push_back(e);
    }
    std::vector<std::string> px = pixels(dir + "/m.png", at);
    size_t k = 0;
    for (long c = 2; c <= m.last; c += m.group, k += 3) {
        m.centre[c] = px[k];
        m.corner[c] = px[k + 1];
        m.dot[c] = px[k + 2];
    }
    for (legendline &e : m.legend)
        if (!e.colour.empty()) e.pixel = px[k++];
    return m;
}

// The legend's line that begins with a text, or null.
const legendline *line(const svgmap &m, const std::string &start)
{
    for (const legendline &e : m.legend)
        if (e.text.compare(0, start.size(), start) == 0) return &e;
    return nullptr;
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

// ---- what The Sleuth Kit and --check say of an image -------------------------------------------

struct truth {
    long clusters = 0, used = 0, free = 0;      // fsstat: clusters, and those its FAT shows in use
    std::set<long> bad;                          // fsstat's BAD runs
    std::set<long> lost;                         // in use in fsstat's FAT, listed by no entry
    std::set<long> deleted;                      // free, a deleted entry's by istat (when asked for)
    std::vector<itest::tskentry> entries;        // fls and istat
    std::map<std::string, std::string> shortof;  // fls path: the path as the reports write it
    std::map<long, const itest::tskentry *> owner;  // cluster: the first entry listing it
    std::set<long> cross;                        // --check's cross rows
    long lostchains = 0, lostclusters = 0;       // --check's lost rows
    long files = 0, fragmented = 0;              // files with a cluster, those in more than one run

    // The part of the tree an entry lies in, as the legend names it, when the parts are
    // the root's directories and its own files.
    std::string partof(const itest::tskentry &e) const
    {
        std::string p = shortof.at(e.path);
        size_t second = p.find('\\', 1);
        return second == std::string::npos ? (e.dir ? p : "\\ (its own files)") : p.substr(0, second);
    }
};

truth truthof(const std::string &img)
{
    truth t;
    tskfs fs = vxfsstat(img);
    long spc = fs.clustsize / fs.secsize;
    t.clusters = fs.maxclust - 1;
    t.used = fs.usedclusters();
    t.free = t.clusters - t.used;
    std::set<long> inuse;
    for (const tskrun &r : fs.runs)
        for (long s = r.first; s <= r.last; s += spc) (r.next == tskrun::BAD ? t.bad : inuse).insert((s - fs.datasec) / spc + 2);
    t.entries = itest::tskentries(img);
    t.shortof = itest::shortpaths(t.entries);
    for (const itest::tskentry &e : t.entries) {
        for (uint16_t c : e.clusters)
            if (!t.owner.count(c)) t.owner[c] = &e;
        if (e.dir || e.clusters.empty()) continue;
        t.files++;
        for (size_t i = 1; i < e.clusters.size(); i++)
            if (e.clusters[i] != e.clusters[i - 1] + 1) {
                t.fragmented++;
                break;
            }
    }
    for (long c : inuse)
        if (!t.owner.count(c)) t.lost.insert(c);
    for (const auto &row : report({"--check", img}).rows) {
        if (row[0] == "cross") t.cross.insert(atol(row[3].c_str()));
        if (row[0] == "lost") t.lostchains++, t.lostclusters += atol(row[5].c_str());
    }
    return t;
}

// The figures of the summary line: "N clusters: U used (..), F free (..), B bad (..),
// L lost[ in K chains] (..); X of the used cross-linked (..)", and the files' line.
struct summary { long clusters = -1, used = -1, free = -1, bad = -1, lost = -1, chains = 0, cross = -1, files = -1, fragmented = -1; };

summary summaryof(const std::vector<legendline> &legend)
{
    summary s;
    EXPECT_GE(legend.size(), 2u);
    if (legend.size() < 2) return s;
    const std::string &l = legend[0].text;
    EXPECT_EQ(sscanf(l.c_str(), "%ld clusters: %ld used (%*[^)]), %ld free (%*[^)]), %ld bad (%*[^)]), %ld lost", &s.clusters,
                     &s.used, &s.free, &s.bad, &s.lost), 5) << l;
    size_t in = l.find(" lost in ");
    if (in != std::string::npos) s.chains = atol(l.c_str() + in + 9);
    size_t x = l.find("; ");
    if (x != std::string::npos) s.cross = atol(l.c_str() + x + 2);
    EXPECT_NE(l.find(" of the used cross-linked ("), std::string::npos) << l;
    if (sscanf(legend[1].text.c_str(), "%ld files, %ld of them in more than one run", &s.files, &s.fragmented) != 2)
        s.files = s.fragmented = -1;
    return s;
}

// A cell's colour is of a part's hue family when it is coloured (no grey) and its hue is
// nearer to that part's base hue than to any other's, and close to it.
std::string partofcolour(const std::string &colour, const std::map<std::string, std::string> &bases)
{
    perceptual::lab c = perceptual::seen(colour);
    if (perceptual::chromaof(c) < 15) return "(grey)";
    std::string best;
    double gap = 360;
    for (const auto &[part, base] : bases) {
        double g = perceptual::huegap(perceptual::hueof(c), perceptual::hueof(perceptual::seen(base)));
        if (g < gap) gap = g, best = part;
    }
    return gap <= 8 ? best : "(no part's hue)";
}

// The parts in the legend, label: base colour (the swatch as rendered).
std::map<std::string, std::string> partsof(const svgmap &m)
{
    std::map<std::string, std::string> v;
    bool in = false;
    for (const legendline &e : m.legend) {
        if (e.text.rfind("the directories that hold the most clusters", 0) == 0) in = true;
        else if (e.colour.empty()) in = false;
        else if (in && e.text.find(" other part") == std::string::npos) v[e.text.substr(0, e.text.rfind(": "))] = e.pixel;
    }
    return v;
}

// The floppy of the issue: a few directories and files in the root, two fragmented files,
// deleted ones, a long name; then a bad cluster, a lost chain of three, and \E.DAT's end
// of chain lost, so that it runs on into \GAMES\G1.DAT after it, in both FATs.
std::string floppy(const std::string &dir)
{
    std::string img = vxmkfat(dir, "f.img", 1474560, "-n MAPPED");
    itest::mt(img, "cd '" + dir + "'; seq 1 900 > s; seq 1 2000 > m; seq 1 9000 > f; seq 1 40000 > b;"
                   "mmd -i \"$I\" ::GAMES ::DOCS ::TOOLS ::DOCS/OLD; mcopy -i \"$I\" s ::A.DAT;"
                   "mcopy -i \"$I\" m ::GAMES/B.DAT; mcopy -i \"$I\" s ::DOCS/C.DAT; mdel -i \"$I\" ::GAMES/B.DAT;"
                   "mcopy -i \"$I\" f ::GAMES/FRAG.BIN; mcopy -i \"$I\" b '::DOCS/A long name.txt';"
                   "mcopy -i \"$I\" m ::TOOLS/D.DAT; mdel -i \"$I\" ::DOCS/C.DAT; mcopy -i \"$I\" f ::TOOLS/FRAG2.BIN;"
                   "mcopy -i \"$I\" m ::E.DAT; for i in 1 2 3 4 5 6; do mcopy -i \"$I\" s ::GAMES/G$i.DAT; done;"
                   "head -c 30000 b > c; mcopy -i \"$I\" c ::DOCS/OLD/OLD.TXT");
    // clusters 668 and 669, where the damage below is made
    EXPECT_EQ(column(report({"--owners", "699,700", img}), 4), (std::vector<std::string>{"\\E.DAT", "\\GAMES\\G1.DAT"}));
    fat12(img, 2, {{2000, 0xFF7}, {1500, 1501}, {1501, 1502}, {1502, 0xFFF}, {668, 669}});
    return img;
}

// Every cell of the map against the truth: free, bad, lost and cross-linked clusters in
// their colours, a file's in its part's hue family, fragmented files dotted, no cell of
// a file in the colour of another part; for a cell of several clusters, its majority.
void cellsagree(const svgmap &m, const truth &t, const std::map<std::string, std::string> &parts,
                std::string (*partof)(const truth &, const itest::tskentry &))
{
    unsigned wrong = 0;
    auto fail = [&](long c, const std::string &what) {
        if (++wrong <= 8) ADD_FAILURE() << "cluster " << c << ": " << what;
    };
    for (long c = 2; c <= m.last; c += m.group) {
        // the key of each cluster (an entry, or what it is drawn as); the first met of
        // those with the most clusters
        std::map<std::string, int> votes;
        std::string major;
        int best = 0;
        for (long d = c; d < c + m.group && d <= m.last; d++) {
            std::string k = t.cross.count(d) ? CROSS : t.bad.count(d) ? BAD : t.owner.count(d) ? t.owner.at(d)->path
                            : t.lost.count(d) ? LOST : t.deleted.count(d) ? DELETED : FREE;
            if (++votes[k] > best) best = votes[k], major = k;
        }
        const itest::tskentry *owner = nullptr;
        for (const itest::tskentry &e : t.entries)
            if (e.path == major) owner = &e;
        std::string got = m.centre.at(c);
        if (owner) {
            std::string want = partof(t, *owner), is = partofcolour(got, parts);
            if (is != want) fail(c, owner->path + " in " + got + ", of " + is + ", not " + want);
            bool frag = false;
            for (size_t i = 1; i < owner->clusters.size(); i++) frag |= owner->clusters[i] != owner->clusters[i - 1] + 1;
            if ((m.dot.at(c) == DOT) != (frag && !owner->dir)) fail(c, owner->path + (frag ? " not dotted" : " dotted"));
        } else if (got != major) {
            fail(c, got + ", want " + major);
        }
    }
    EXPECT_EQ(wrong, 0u);
}

std::string toplevel(const truth &t, const itest::tskentry &e) { return t.partof(e); }

// A row of --map-text's grid: its first cluster's number in six columns (more on a drive
// of millions), a blank, cells.
bool gridrow(const std::string &l)
{
    size_t at = l.find_first_not_of(' ');
    size_t blank = at == std::string::npos ? at : l.find(' ', at);
    if (blank == std::string::npos || blank < 6 || l.size() <= blank + 1) return false;
    for (size_t i = at; i < blank; i++)
        if (!isdigit((unsigned char)l[i])) return false;
    return l.find(' ', blank + 1) == std::string::npos;       // cells, no words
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
    summary s = summaryof(m.legend);
    EXPECT_EQ(s.clusters, 2847);
    EXPECT_EQ(s.free, 2847);
    EXPECT_EQ(m.legend[1].text, "no files");
}

// The floppy with its damage: every cell, the legend's figures and its order.
TEST(Map, DamagedFloppyAgreesWithTheSleuthKit)
{
    std::string dir = vxtempdir(), img = floppy(dir);
    truth t = truthof(img);
    ASSERT_EQ(t.bad, std::set<long>{2000});
    ASSERT_EQ(t.cross, (std::set<long>{669, 670, 671, 672, 673, 674, 675}));
    ASSERT_EQ(t.lostchains, 1);
    int code = -1;
    svgmap m = mapof(img, &code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(m.group, 1);
    std::map<std::string, std::string> parts = partsof(m);
    EXPECT_EQ(parts.size(), 4u);
    for (const char *p : {"\\GAMES", "\\DOCS", "\\TOOLS", "\\ (its own files)"}) EXPECT_TRUE(parts.count(p)) << p;
    cellsagree(m, t, parts, toplevel);
    for (long c : {1500, 1501, 1502}) EXPECT_EQ(m.centre.at(c), LOST) << c;

    // the summary counts what fsstat, fls and --check count
    std::set<long> held;
    for (auto &[c, e] : t.owner) held.insert(c);
    summary s = summaryof(m.legend);
    EXPECT_EQ(s.clusters, t.clusters);
    EXPECT_EQ(s.used, (long)held.size());
    EXPECT_EQ(s.free, t.free);
    EXPECT_EQ(s.bad, 1);
    EXPECT_EQ(s.lost, t.used - s.bad - (long)held.size());
    EXPECT_EQ(s.lost, t.lostclusters);
    EXPECT_EQ(s.chains, t.lostchains);
    EXPECT_EQ(s.cross, (long)t.cross.size());
    EXPECT_EQ(s.files, t.files);
    EXPECT_EQ(s.fragmented, t.fragmented);

    // a part's total: every cluster fls lists under it
    std::map<std::string, long> total;
    for (auto &[c, e] : t.owner) total[t.partof(*e)]++;
    for (auto &[part, n] : total) {
        const legendline *e = line(m, part + ": ");
        ASSERT_TRUE(e) << part;
        EXPECT_EQ(atol(e->text.c_str() + part.size() + 2), n) << e->text;
    }
    // the damage first, in colours no part has; then the free clusters
    std::vector<std::string> order;
    for (const legendline &e : m.legend)
        if (!e.colour.empty()) order.push_back(e.text.substr(0, e.text.find(':')));
    ASSERT_GE(order.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 5),
              (std::vector<std::string>{"cross-linked", "lost", "bad", "free", "in more than one run"}));
    for (auto &[part, colour] : parts)
        for (const char *k : {FREE, BAD, LOST, CROSS, MARK}) EXPECT_NE(colour, k) << part;
    EXPECT_EQ(line(m, "cross-linked")->pixel, CROSS);
    EXPECT_EQ(line(m, "lost")->pixel, LOST);
    // the largest files, each in its own shade of its part
    const legendline *big = line(m, "\\DOCS\\A long name.txt: 448 clusters");
    ASSERT_TRUE(big);
    EXPECT_EQ(partofcolour(big->pixel, parts), "\\DOCS");
    EXPECT_TRUE(line(m, "\\GAMES\\FRAG.BIN: 86 clusters in 2 runs"));
}

// Side by side on the disk, the files of one part differ in shade, and so do the cells
// of one file and the next; a part of many files shows all its shades.
TEST(Map, FilesOfAPartTakeShadesOfItsHue)
{
    std::string dir = vxtempdir(), img = floppy(dir);
    truth t = truthof(img);
    svgmap m = mapof(img);
    std::map<std::string, std::set<std::string>> shades;
    unsigned same = 0;
    for (long c = 3; c <= m.last; c++) {
        if (!t.owner.count(c) || !t.owner.count(c - 1) || t.cross.count(c) || t.cross.count(c - 1)) continue;
        const itest::tskentry *a = t.owner.at(c - 1), *b = t.owner.at(c);
        shades[t.partof(*b)].insert(m.centre.at(c));
        if (a != b && t.partof(*a) == t.partof(*b) && m.centre.at(c) == m.centre.at(c - 1) && ++same <= 5)
            ADD_FAILURE() << a->path << " and " << b->path << " side by side in " << m.centre.at(c);
    }
    EXPECT_EQ(same, 0u);
    EXPECT_EQ(shades["\\GAMES"].size(), 3u);
}

// A cell of four clusters takes the colour of its majority; the hue is its part's.
TEST(Map, GroupedCellsTakeTheirMajoritysPart)
{
    std::string dir = vxtempdir(), img = vxmkfat(dir, "g.img", 32 << 20, "-F 16 -s 1");
    itest::mt(img, "cd '" + dir + "'; seq 1 2000 > s; head -c 5000000 /dev/zero > big; mmd -i \"$I\" ::D1 ::D2;"
                   "for i in $(seq 1 40); do mcopy -i \"$I\" s ::D1/F$i.TXT; mcopy -i \"$I\" s ::D2/G$i.TXT; done;"
                   "mcopy -i \"$I\" big ::BIG.BIN; for i in $(seq 1 20); do mdel -i \"$I\" ::D1/F$((2*i)).TXT; done;"
                   "mcopy -i \"$I\" big ::D2/BIG2.BIN");
    truth t = truthof(img);
    svgmap m = mapof(img);
    EXPECT_EQ(m.group, 4);
    std::map<std::string, std::string> parts = partsof(m);
    EXPECT_EQ(parts.size(), 3u);
    cellsagree(m, t, parts, toplevel);
}

// Ten directories alike in name and size: the eight largest parts in eight hues that stay
// apart for normal vision and for protanopia, deuteranopia and tritanopia, from each other
// and from the reserved colours; the other two in grey, named as such.
TEST(Map, LookAlikeDirectoriesNeverShareAHue)
{
    std::string dir = vxtempdir(), img = vxmkfat(dir, "h.img", 1474560, "");
    std::string cmds = "cd '" + dir + "'; seq 1 900 > s;";
    for (int d = 1; d <= 10; d++) {
        cmds += "mmd -i \"$I\" ::DIR" + std::to_string(d) + ";";
        for (int f = 0; f < 4 + (d <= 8 ? 10 - d : 0); f++) cmds += "mcopy -i \"$I\" s ::DIR" + std::to_string(d) + "/F" + std::to_string(f) + ";";
    }
    itest::mt(img, cmds);
    svgmap m = mapof(img);
    std::map<std::string, std::string> parts = partsof(m);
    ASSERT_EQ(parts.size(), 8u);
    for (int d = 1; d <= 8; d++) EXPECT_TRUE(parts.count("\\DIR" + std::to_string(d))) << d;
    const legendline *other = line(m, "2 other parts of the tree: ");
    ASSERT_TRUE(other);
    EXPECT_LT(perceptual::chromaof(perceptual::seen(other->pixel)), 3) << other->pixel;
    cellsagree(m, truthof(img), parts, [](const truth &t, const itest::tskentry &e) {
        std::string p = t.partof(e);
        return p == "\\DIR9" || p == "\\DIR10" ? std::string("(grey)") : p;
    });
    // every two hues shown, and each hue and each reserved colour
    std::vector<std::pair<std::string, std::string>> shown(parts.begin(), parts.end());
    for (const char *k : {FREE, BAD, LOST, CROSS, MARK}) shown.push_back({std::string("reserved ") + k, k});
    for (size_t i = 0; i < shown.size(); i++)
        for (size_t j = i + 1; j < shown.size(); j++)
            for (int v = 0; v < perceptual::NVISIONS; v++) {
                double d = perceptual::distance(shown[i].second, shown[j].second, v);
                if (i >= parts.size() && j >= parts.size()) continue;    // reserved with reserved: below
                EXPECT_GE(d, v == perceptual::NORMAL ? 20 : 12)
                    << shown[i].first << " " << shown[i].second << " and " << shown[j].first << " " << shown[j].second
                    << " for " << perceptual::visionname(v);
            }
    for (auto [x, y] : {std::pair{LOST, BAD}, {CROSS, BAD}, {LOST, CROSS}, {MARK, CROSS}})
        for (int v = 0; v < perceptual::NVISIONS; v++)
            EXPECT_GE(perceptual::distance(x, y, v), 12) << x << " " << y << " for " << perceptual::visionname(v);
}

// The distance the hue test measures with, against published pairs (Sharma, Wu and Dalal).
TEST(Map, PerceptualDistanceOfPublishedPairs)
{
    struct { perceptual::lab p, q; double want; } rows[] = {
        {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
        {{50, -1.3802, -84.2814}, {50, 0, -82.7485}, 1.0000},
        {{50, 2.49, -0.001}, {50, -2.49, 0.0009}, 7.1792},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{22.7233, 20.0904, -46.694}, {23.0331, 14.973, -42.5619}, 2.0373},
    };
    for (auto &r : rows) EXPECT_NEAR(perceptual::ciede2000(r.p, r.q), r.want, 1e-4);
    EXPECT_NEAR(perceptual::seen("ffffff").l, 100, 1e-3);
}

// The parts: the first level that divides the used clusters. Named as --map-text's
// letters list them, largest first.
TEST(Map, OneBigDirectoryIsDividedByItsSubdirectories)
{
    std::string big(20000, 'b'), small(1500, 's');
    struct row {
        const char *what;
        std::vector<vxfile> files;
        std::vector<std::string> parts;
    } rows[] = {
        {"two directories and the root's files",
         {{"A/F1", big}, {"B/F1", small}, {"R.TXT", small}},
         {"\\A", "\\B", "\\ (its own files)"}},
        {"a directory of 84% of the clusters is not divided",
         {{"A/X/F1", big}, {"A/Y/F1", big}, {"B/F1", small}, {"B/F2", small}, {"B/F3", small}, {"B/F4", small}, {"B/F5", small}},
         {"\\A", "\\B"}},
        {"one directory that holds nearly all: its subdirectories and files",
         {{"DATA/X/F1", big}, {"DATA/X/F2", big}, {"DATA/Y/F1", big}, {"DATA/F.TXT", small}, {"R.TXT", small}},
         {"\\DATA\\X", "\\DATA\\Y", "\\DATA (its own files)", "\\ (its own files)"}},
        {"divided twice down a path, the directories on it by their own clusters",
         {{"ONE/TWO/P/F1", big}, {"ONE/TWO/Q/F1", big}, {"ONE/TWO/Q/F2", big}},
         {"\\ONE\\TWO\\Q", "\\ONE\\TWO\\P", "\\ONE (the directory itself)", "\\ONE\\TWO (the directory itself)"}},
        {"a directory of files only is not divided, however large",
         {{"ONLY/F1", big}, {"ONLY/F2", big}, {"R.TXT", small}},
         {"\\ONLY", "\\ (its own files)"}},
    };
    std::string dir = vxtempdir();
    int n = 0;
    for (const row &r : rows) {
        vximage plan;
        plan.files = r.files;
        std::string img = vxmkimage(dir, "p" + std::to_string(n++) + ".img", plan);
        rptresult out = report({"--map-text", img});
        std::vector<std::string> parts;
        for (const std::string &l : vxlines(out.out))
            if (l.size() > 3 && islower((unsigned char)l[0]) && l[1] == ' ' && l[2] == '\\') parts.push_back(l.substr(2, l.rfind(": ") - 2));
        EXPECT_EQ(parts, r.parts) << r.what << "\n" << out.out;
    }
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
    ASSERT_TRUE(line(m, "damaged: "));
    EXPECT_EQ(line(m, "damaged: ")->text.substr(line(m, "damaged: ")->text.rfind(": ")), ": 2 clusters");
    EXPECT_EQ(summaryof(m.legend).cross, 6);
}

// Every title of a cell names what --owners gives for its clusters' first sectors: one
// owner for a run of cells of one owner, each owner and its count in a grouped cell,
// the directory they share written once.
TEST(Map, TitlesAgreeWithOwners)
{
    std::string dir = vxtempdir();
    for (std::string img : {floppy(dir), vxmkfat(dir, "g.img", 32 << 20, "-F 16 -s 1")}) {
        if (img.find("g.img") != std::string::npos)
            itest::mt(img, "cd '" + dir + "'; seq 1 3000 > s; mmd -i \"$I\" ::SUB; for i in $(seq 1 30); do mcopy -i \"$I\" s ::SUB/F$i.TXT; done;"
                           "for i in $(seq 1 10); do mdel -i \"$I\" ::SUB/F$((3*i)).TXT; done; seq 1 90000 > b; mcopy -i \"$I\" b ::B");
        std::string svg = dir + "/t.svg";
        ASSERT_LE(report({"--map", svg, img}).code, 1);
        std::string s = vxreadfile(svg);
        std::map<long, std::string> owner = ownersof(img, attr(s, "data-last"));
        size_t at = s.find("<g id=\"clusters\">"), end = s.find("<g id=\"marks\"", at);
        std::map<long, std::pair<long, std::string>> titles;   // first cluster: last, owners
        for (size_t p = s.find("<title>", at); p < end; p = s.find("<title>", p + 1)) {
            std::string t = s.substr(p + 7, s.find("</title>", p) - p - 7);
            long a = 0, b = 0;
            if (sscanf(t.c_str(), "clusters %ld-%ld", &a, &b) != 2 && sscanf(t.c_str(), "cluster %ld", &a) == 1) b = a;
            EXPECT_FALSE(titles.count(a)) << t;
            titles[a] = {b, t};
        }
        unsigned wrong = 0, grouped = 0;
        long next = 2;
        for (auto &[a, v] : titles) {
            auto &[b, t] = v;
            EXPECT_EQ(a, next) << t;    // the titles cover the clusters, each once
            next = b + 1;
            std::string names = t.substr(t.find(": ") + 2), in;
            size_t comma = t.find(", in ");
            if (comma != std::string::npos && comma < t.find(": ")) {
                in = t.substr(comma + 5, t.find(": ") - comma - 5) + "\\";
                grouped++;
            }
            std::map<std::string, int> want;
            for (long c = a; c <= b; c++) want[owner[c]]++;
            std::string expect;
            if (want.size() == 1 && (b == a || names.find(" (") == std::string::npos)) {
                expect = want.begin()->first;
            } else {
                for (long c = a; c <= b; c++) {
                    std::string o = owner[c];
                    if (!in.empty() && o.compare(0, in.size(), in) == 0) o = o.substr(in.size());
                    if (expect.find(o + " (") == std::string::npos)
                        expect += (expect.empty() ? "" : ", ") + o + " (" + std::to_string(want[owner[c]]) + ")";
                }
            }
            if (names != expect && ++wrong <= 5) ADD_FAILURE() << t << " != " << expect;
        }
        EXPECT_EQ(next, attr(s, "data-last") + 1);
        EXPECT_EQ(wrong, 0u);
        EXPECT_GT(titles.size(), 10u);
        if (img.find("g.img") != std::string::npos) {
            EXPECT_GT(grouped, 5u) << "cells of files in \\SUB";
        }
    }
}

// The text map: a character for each cluster, a letter for each part, the same legend.
TEST(Map, TextGridLettersAreTheParts)
{
    std::string dir = vxtempdir(), img = floppy(dir);
    truth t = truthof(img);
    rptresult r = report({"--map-text", img});
    EXPECT_EQ(r.code, 1) << dump(r);
    std::vector<std::string> lines = vxlines(r.out);
    ASSERT_GT(lines.size(), 50u);
    EXPECT_EQ(lines[0], "A: MAPPED - FAT12, 2847 clusters of 512 bytes, 1 cluster a character");
    std::map<char, std::string> letter;
    std::string cells;
    std::vector<std::string> after;
    for (size_t i = 2; i < lines.size(); i++) {
        const std::string &l = lines[i];
        if (gridrow(l)) cells += l.substr(7);
        else after.push_back(l);
        if (l.size() > 2 && islower((unsigned char)l[0]) && l[1] == ' ') letter[l[0]] = l.substr(2, l.rfind(": ") - 2);
    }
    ASSERT_EQ(cells.size(), 2847u);
    EXPECT_EQ(letter.size(), 4u);
    unsigned wrong = 0;
    for (long c = 2; c <= 2848; c++) {
        char ch = cells[(size_t)(c - 2)];
        std::string want = t.cross.count(c) ? "X" : t.bad.count(c) ? "B" : t.owner.count(c) ? t.partof(*t.owner.at(c)) : "";
        if (want.empty()) want = t.lost.count(c) ? "L" : ".";
        std::string got = letter.count(ch) ? letter[ch] : std::string(1, ch);
        if (got != want && ++wrong <= 5) ADD_FAILURE() << "cluster " << c << ": " << got << ", want " << want;
    }
    EXPECT_EQ(wrong, 0u);
    // the legend below says what the picture's says
    svgmap m = mapof(img);
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[0], m.legend[0].text);
    EXPECT_EQ(after[1], m.legend[1].text);
    for (auto &[ch, part] : letter) EXPECT_TRUE(line(m, part + ": ")) << part;
}

// More parts than letters: the 26 largest lettered, the rest '#' and counted together.
TEST(Map, TextGridBeyondTheLetters)
{
    std::string dir = vxtempdir(), img = vxmkfat(dir, "l.img", 1474560, "");
    std::string cmds = "cd '" + dir + "'; seq 1 200 > s;";
    for (int d = 1; d <= 28; d++) {
        cmds += "mmd -i \"$I\" ::D" + std::to_string(d) + ";";
        for (int f = 0; f <= d % 5; f++) cmds += "mcopy -i \"$I\" s ::D" + std::to_string(d) + "/F" + std::to_string(f) + ";";
    }
    itest::mt(img, cmds);
    truth t = truthof(img);
    rptresult r = report({"--map-text", img});
    std::map<char, std::string> letter;
    std::map<std::string, long> clusters;
    std::string cells, others;
    for (const std::string &l : vxlines(r.out)) {
        if (gridrow(l)) cells += l.substr(7);
        else if (l.size() > 2 && islower((unsigned char)l[0]) && l[1] == ' ') letter[l[0]] = l.substr(2, l.rfind(": ") - 2);
        else if (l.rfind("# ", 0) == 0) others = l;
    }
    EXPECT_EQ(letter.size(), 26u);
    std::map<std::string, char> of;
    for (auto &[ch, part] : letter) of[part] = ch;
    long unlettered = 0;
    unsigned wrong = 0;
    for (long c = 2; c <= 2848; c++) {
        if (!t.owner.count(c)) continue;
        std::string part = t.partof(*t.owner.at(c));
        char want = of.count(part) ? of[part] : '#';
        unlettered += want == '#';
        clusters[part]++;
        if (cells[(size_t)(c - 2)] != want && ++wrong <= 5) ADD_FAILURE() << "cluster " << c << " of " << part;
    }
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(clusters.size(), 28u);
    // the lettered are the largest
    for (auto &[part, n] : clusters) {
        if (of.count(part)) continue;
        for (auto &[ch, p] : letter) EXPECT_GE(clusters[p], n) << p << " lettered before " << part;
    }
    EXPECT_EQ(others.substr(0, others.find(" (")), "# 2 other parts of the tree: " + std::to_string(unlettered) + " clusters");
}

// A FAT32 drive of 129,022 clusters, eight a cell: the root's chain drawn in the root's
// part, every cell against The Sleuth Kit as on FAT16 (the parts by their long names).
std::string longpart(const truth &, const itest::tskentry &e)
{
    size_t slash = e.path.find('/');
    if (slash != std::string::npos) return "\\" + e.path.substr(0, slash);
    return e.dir && !e.path.empty() ? "\\" + e.path : "\\ (its own files)";
}

TEST(Map, Fat32CellsAgreeWithTheSleuthKit)
{
    {
        const std::string &img = vxsharedimage(fat32plan(fat32kinds[0]));
        svgmap m = mapof(img);
        ASSERT_EQ(m.group, 8);
        truth t = truthof(img);
        itest::tskentry root;
        root.path = "";
        root.dir = true;
        root.inode = 2;
        root.clusters = istatclusters(img, 2);
        ASSERT_GT(root.clusters.size(), 1u);        // over several clusters
        t.entries.insert(t.entries.begin(), root);
        t.owner.clear();
        for (const itest::tskentry &e : t.entries)
            for (uint32_t c : e.clusters)
                if (!t.owner.count(c)) t.owner[c] = &e;
        for (uint32_t c : root.clusters) t.lost.erase(c);
        EXPECT_TRUE(t.lost.empty());
        for (const tskname &n : vxfls(img, "-rd"))
            if (n.name.find("Gone.txt") != std::string::npos)
                for (uint32_t c : istatclusters(img, n.inode)) t.deleted.insert(c);
        EXPECT_EQ(t.deleted.size(), 1u);
        std::map<std::string, std::string> parts = partsof(m);
        ASSERT_TRUE(parts.count("\\ (its own files)")) << m.svg.substr(m.svg.find("<g id=\"legend\">"));
        cellsagree(m, t, parts, longpart);
    }
}

// A million clusters: 64 a cell, and a picture of a few hundred kilobytes that renders;
// the grid of text as many rows as ever.
TEST(Map, MillionsOfClustersMakeASmallPicture)
{
    const std::string &img = vxsharedimage(fat32plan(fat32kinds[2]));
    int code = -1;
    svgmap m = mapof(img, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(m.last, 1048319);
    EXPECT_EQ(m.group, 64);
    EXPECT_LT(m.svg.size(), 300000u);
    // the files' clusters lie in the first cells: in the root's part, the rest free
    EXPECT_NE(m.centre.at(2), FREE);
    EXPECT_EQ(m.centre.at(2 + 64 * 1000), FREE);
    rptresult t = report({"--map-text", img});
    EXPECT_EQ(t.code, 0) << dump(t);
    EXPECT_NE(t.out.find("FAT32, 1048318 clusters of 32768 bytes, 256 clusters a character"), std::string::npos) << t.out;
    size_t rows = 0;
    for (const std::string &l : vxlines(t.out)) rows += gridrow(l);
    EXPECT_EQ(rows, 64u);
}

} // namespace

namespace {

using namespace rtest;

// Long names in the titles are the picture's own UTF-8, markup as entities; what XML
// cannot hold (a control character, U+FFFF) stays an escape, so the SVG is well formed.
TEST(Map, LongNamesInTitlesAreUtf8)
{
    std::string dir = vxtempdir(), img = vxmkfat(dir, "u.img", 1474560, ""), svg = dir + "/u.svg";
    itest::mt(img, "mkdir '" + dir + "/src'; cd '" + dir + "/src'; echo a > a; echo b > b;"
                   "mcopy -i \"$I\" a '::Straße 日本.txt'; mcopy -i \"$I\" b '::Crafted name'");
    // the second file's long name (one piece, at root entry 2) made "a<\x01\uFFFFé"
    const uint32_t at = 19 * 512 + 2 * 32;
    ASSERT_EQ(readbytes(img, at + 11, 1), "\x0F");
    const uint8_t units[] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    const uint16_t name[13] = {'a', '<', 1, 0xFFFF, 0xE9, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    for (int i = 0; i < 13; i++) vxpatch(img, at + units[i], std::string{(char)(name[i] & 0xFF), (char)(name[i] >> 8)});
    ASSERT_LE(report({"--map", svg, img}).code, 1);
    std::string s = vxreadfile(svg);
    EXPECT_NE(s.find(": \\Straße 日本.txt</title>"), std::string::npos) << s.substr(0, 3000);
    EXPECT_NE(s.find(": \\a&lt;\\x01\\xEF\\xBF\\xBFé</title>"), std::string::npos) << s.substr(0, 3000);
    EXPECT_EQ(vxsh("xmllint --noout '" + svg + "'"), 0);
}

}  // namespace
