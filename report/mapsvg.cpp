// The map as an SVG picture, written by the program itself: a band for the system area,
// a grid of cells (a run of cells of one owner in a row is one rectangle) in the hue of
// the owner's part of the tree, a mark on damaged cells, a dot on the cells of a file in
// more than one run and thin lines joining its runs, a legend that explains the disk.
// Each rectangle carries a title (the browser shows it on hover): its clusters, sectors
// and owner.
#include "report/map.h"
#include "report/out.h"
#include "report/report.h"
#include "report/survey.h"
#include "diag/alloc.h"
#include "diskio/diskinfo.h"
#include "platform/dos.h"
#include "platform/rtl.h"
#include <cstdarg>
#include <cstring>

namespace {

// Geometry, in pixels. A cell is CELL wide with a GAP to the next; at most MAXCELLS cells
// (COLS a row), so a 2 GB drive of 65,525 clusters is drawn four clusters a cell. A damage
// mark fills a cell's top left corner, the dot of a fragmented file its bottom right.
enum { CELL = 8, GAP = 1, COLS = 128, MAXCELLS = COLS * 128, MARGIN = 10, BANDY = 30, BANDH = 14,
       GRIDY = 56, MARK = 3, DOT = 2, LEGENDLINE = 16, NFILES = 8, NHUES = 8 };

// The hues of the parts of the tree, the largest part first, each in NSHADES shades (its
// own lightness, lighter, darker: the same hue). Chosen, not generated: every two base
// colours here and every reserved colour below stay apart by a CIEDE2000 distance of 13 or
// more for normal vision and as simulated for protanopia, deuteranopia and tritanopia, 21
// or more for normal vision alone, and the first three (the parts of most drives) by 19.
const uint32_t hues[NHUES][NSHADES] = {
    //  base     lighter   darker
    {0x5f8cfe, 0x849fff, 0x477aea},   // blue
    {0xc3ae2e, 0xd8c142, 0xaf9b16},   // mustard
    {0xe84474, 0xfe5986, 0xd22d63},   // rose
    {0x01876b, 0x289a7d, 0x05735b},   // teal
    {0x1ac8df, 0x41dcf3, 0x09b4c9},   // cyan
    {0x9979a9, 0xac8bbc, 0x876796},   // mauve
    {0xa26b2a, 0xb67d3b, 0x8e5a19},   // brown
    {0x9cc78d, 0xafdba0, 0x89b47b},   // sage
};
static_assert(sizeof hues / sizeof hues[0] == NHUES && NSHADES == 3);
// The parts beyond the hues: greys.
const uint32_t greys[NSHADES] = {0x9a9a9a, 0xadadad, 0x888888};

// Colours of what is not a file, never a part's: free light grey, bad black, lost dark
// teal, cross-linked dark red, the damage mark violet, the dot and the links near black.
// A deleted file's clusters pale sand, free still but not empty.
enum : uint32_t { C_FREE = 0xeeeeee, C_BAD = 0x000000, C_LOST = 0x023c3c, C_CROSS = 0x971b1e, C_MARK = 0xa104c7,
                  C_DOT = 0x202020, C_DELETED = 0xd9c9a3 };

struct {
    int handle;
    char buf[16384];
    uint32_t len;
    int failed;
} w;

void flush()
{
    uint32_t at = 0;
    while (!w.failed && at < w.len) {
        uint16_t done = 0;
        uint16_t part = w.len - at > 0x8000 ? 0x8000 : (uint16_t)(w.len - at);
        if (dos_write(w.handle, w.buf + at, part, &done) != 0 || done == 0) w.failed = 1;
        at += done;
    }
    w.len = 0;
}

void put(const char *s, uint32_t n)
{
    if (w.len + n > sizeof w.buf) flush();
    if (n > sizeof w.buf) return;           // no piece of the picture is that long
    memcpy(w.buf + w.len, s, n);
    w.len += n;
}

void puts_(const char *s) { put(s, (uint32_t)strlen(s)); }

void printf_(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void printf_(const char *fmt, ...)
{
    char line[512];
    va_list ap;
    va_start(ap, fmt);
    int n = rt_vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    put(line, n < (int)sizeof line ? (uint32_t)n : (uint32_t)sizeof line - 1);
}

// Text of the disk inside the picture: markup characters as entities, the characters of
// long names as their UTF-8 (the picture's own encoding), other bytes that are no
// printable ASCII as \xHH (as the records of the other reports write them). U+FFFE and
// U+FFFF are no characters of XML: escaped too.
void text(const char *s)
{
    const uint8_t *p = (const uint8_t *)s;
    for (uint32_t left = (uint32_t)strlen(s); left;) {
        uint8_t c = *p;
        uint32_t n = c > 0x7E ? utf8len(p, left) : 0;
        if (n == 3 && p[0] == 0xEF && p[1] == 0xBF && p[2] >= 0xBE) n = 0;
        if (n) put((const char *)p, n);
        else if (c == '&') puts_("&amp;");
        else if (c == '<') puts_("&lt;");
        else if (c == '>') puts_("&gt;");
        else if (c == '"') puts_("&quot;");
        else if (c < 0x20 || c > 0x7E) printf_("\\x%02X", c);
        else put((const char *)p, 1);
        p += n ? n : 1;
        left -= n ? n : 1;
    }
}

uint32_t colourof(uint32_t key)
{
    switch (key) {
    case K_FREE: return C_FREE;
    case K_DELETED: return C_DELETED;
    case K_BAD: return C_BAD;
    case K_LOST: return C_LOST;
    case K_CROSS: return C_CROSS;
    default: {
        int g = partof(key), k = shadeof(key);
        return g < NHUES ? hues[g][k] : greys[k];
    }
    }
}

// "cluster 5, sectors 40-43" or "clusters 5-9, sectors 40-59".
void span(uint32_t a, uint32_t b)
{
    uint32_t s0 = svclustsector(a), s1 = svclustsector(b) + sv.clustsecs - 1;
    if (a == b) printf_("cluster %lu, sector%s %lu", (unsigned long)a, s0 == s1 ? "" : "s", (unsigned long)s0);
    else printf_("clusters %lu-%lu, sectors %lu", (unsigned long)a, (unsigned long)b, (unsigned long)s0);
    if (s1 != s0) printf_("-%lu", (unsigned long)s1);
}

// ": " and the owners of a group, each with its count, in the order of their first
// cluster; a directory they share written once before them (", in \DIR: A (1), B (3)").
// Clusters of one owner in a row have one text: it is made once for the run (a cell of
// a large drive holds thousands of clusters).
bool sameowner(uint32_t c, uint32_t d)
{
    const uint8_t k = CF_CROSS | CF_LOST;
    return sv.owner[c] == sv.owner[d] && !(sv.flags[c] & CF_CROSS) && (sv.flags[c] & k) == (sv.flags[d] & k) &&
           (!sv.gone || sv.gone[c] == sv.gone[d]) && fatkind(sv.fat[0][c]) == fatkind(sv.fat[0][d]);
}

void ownerlist(uint32_t a, uint32_t b)
{
    enum { MAXGROUP = 8 };
    char seen[MAXGROUP][SV_PATHMAX];
    unsigned count[MAXGROUP];
    int n = 0, last = -1;
    for (uint32_t c = a; c <= b; c++) {
        if (c > a && last >= 0 && sameowner(c, c - 1)) {
            count[last]++;
            continue;
        }
        const char *t = ownertext(c);
        last = -1;
        int i = 0;
        while (i < n && strcmp(seen[i], t) != 0) i++;
        if (i == n) {
            if (n == MAXGROUP) continue;
            strcpy(seen[n], t);
            count[n++] = 0;
        }
        count[i]++;
        last = i;
    }
    // The shared directory: up to the last backslash that every path has in the same
    // place (none when an owner is no path, or is itself cross-linked: " | " lists).
    size_t dir = 0;
    for (size_t k = 1; n > 1 && seen[0][0] == '\\' && seen[0][k]; k++) {
        int same = 1;
        for (int i = 1; i < n && same; i++) same = strncmp(seen[i], seen[0], k + 1) == 0;
        if (!same) break;
        if (seen[0][k] == '\\') dir = k;
    }
    for (int i = 0; i < n && dir; i++)
        if (strstr(seen[i], " | ")) dir = 0;
    if (dir) {
        seen[0][dir] = 0;
        puts_(", in ");
        text(seen[0]);
        seen[0][dir] = '\\';
    }
    puts_(": ");
    for (int i = 0; i < n; i++) {
        if (i) puts_(", ");
        text(seen[i] + (dir ? dir + 1 : 0));
        printf_(" (%u)", count[i]);
    }
}

// A run of cells: a single cell is a use of the one cell shape, a longer run a rectangle;
// the colour comes from the group around it.
void cellrun(const mapgrid &g, uint32_t i, uint32_t k)
{
    mapcell first, lastcell;
    mapcellof(g, i, &first);
    if (k > 1) mapcellof(g, i + k - 1, &lastcell);
    else lastcell = first;
    uint32_t x = MARGIN + (i % g.cols) * CELL, y = GRIDY + (i / g.cols) * CELL;
    if (k == 1) printf_("<use href=\"#cell\" x=\"%lu\" y=\"%lu\"><title>", (unsigned long)x, (unsigned long)y);
    else printf_("<rect x=\"%lu\" y=\"%lu\" width=\"%lu\" height=\"%d\"><title>", (unsigned long)x, (unsigned long)y,
                 (unsigned long)(k * CELL - GAP), CELL - GAP);
    span(first.first, lastcell.last);
    if ((first.pure && first.key != K_CROSS) || first.first == first.last) {
        puts_(": ");
        text(ownertext(first.first));
    } else {
        ownerlist(first.first, first.last);
    }
    if (first.marks) {
        puts_("; damaged: ");
        puts_(markwhy(first.marks));
    }
    puts_(k == 1 ? "</title></use>\n" : "</title></rect>\n");
}

// The cells, a run of whole cells of one owner in a row as one shape, the shapes of each
// colour together: cells do not overlap, so the order does not show, and the colour is
// written once for all of them.
void grid(const mapgrid &g)
{
    struct run { uint32_t i, k, colour; };
    enum : uint32_t { DONE = 0x80000000 };
    run *runs = (run *)hugealloc(g.ncells ? g.ncells : 1, sizeof(run));
    if (!runs) {
        w.failed = 1;
        return;
    }
    uint32_t nruns = 0;
    for (uint32_t i = 0; i < g.ncells;) {
        mapcell a;
        mapcellof(g, i, &a);
        uint32_t k = 1;
        // Not cross-links, whose owners differ from cluster to cluster; not marked cells.
        if (a.pure && !a.marks && a.key != K_CROSS) {
            mapcell b;
            while (i + k < g.ncells && (i + k) % g.cols != 0) {
                mapcellof(g, i + k, &b);
                if (!b.pure || b.marks || b.key != a.key) break;
                k++;
            }
        }
        runs[nruns++] = {i, k, colourof(a.key)};
        i += k;
    }
    printf_("<defs><rect id=\"cell\" width=\"%d\" height=\"%d\"/></defs>\n<g id=\"clusters\">\n", CELL - GAP,
            CELL - GAP);
    for (uint32_t r = 0; r < nruns; r++) {
        if (runs[r].colour & DONE) continue;
        uint32_t colour = runs[r].colour;
        printf_("<g fill=\"#%06lx\">\n", (unsigned long)colour);
        for (uint32_t t = r; t < nruns; t++) {
            if (runs[t].colour != colour) continue;
            cellrun(g, runs[t].i, runs[t].k);
            runs[t].colour |= DONE;
        }
        puts_("</g>\n");
    }
    puts_("</g>\n");
    hugefree(runs);
}

// The overlays, drawn over the cells and let through to their titles: the damage marks,
// one a cell, and the dots of fragmented files, one rectangle of a dotted pattern for a
// run of such cells in a row.
void overlays(const mapgrid &g)
{
    printf_("<g id=\"marks\" fill=\"#%06lx\" pointer-events=\"none\">\n", (unsigned long)C_MARK);
    for (uint32_t i = 0; i < g.ncells; i++) {
        mapcell a;
        mapcellof(g, i, &a);
        if (a.marks)
            printf_("<rect x=\"%lu\" y=\"%lu\" width=\"%d\" height=\"%d\"/>\n", (unsigned long)(MARGIN + (i % g.cols) * CELL),
                    (unsigned long)(GRIDY + (i / g.cols) * CELL), MARK, MARK);
    }
    printf_("</g>\n<defs><pattern id=\"dots\" patternUnits=\"userSpaceOnUse\" x=\"%d\" y=\"%d\" width=\"%d\" "
            "height=\"%d\"><rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#%06lx\"/></pattern></defs>\n"
            "<g id=\"fragments\" fill=\"url(#dots)\" pointer-events=\"none\">\n",
            MARGIN, GRIDY, CELL, CELL, CELL - GAP - DOT, CELL - GAP - DOT, DOT, DOT, (unsigned long)C_DOT);
    for (uint32_t i = 0; i < g.ncells;) {
        mapcell a;
        mapcellof(g, i, &a);
        if (!fragmented(a.key)) {
            i++;
            continue;
        }
        uint32_t k = 1;
        for (; i + k < g.ncells && (i + k) % g.cols != 0; k++) {
            mapcell b;
            mapcellof(g, i + k, &b);
            if (!fragmented(b.key)) break;
        }
        printf_("<rect x=\"%lu\" y=\"%lu\" width=\"%lu\" height=\"%d\"/>\n", (unsigned long)(MARGIN + (i % g.cols) * CELL),
                (unsigned long)(GRIDY + (i / g.cols) * CELL), (unsigned long)(k * CELL - GAP), CELL - GAP);
        i += k;
    }
    puts_("</g>\n");
}

// The centre of the cell of cluster c, in tenths of a pixel.
void centre(const mapgrid &g, uint32_t c, uint32_t *x, uint32_t *y)
{
    uint32_t i = (c - 2) / g.group;
    *x = (MARGIN + (i % g.cols) * CELL) * 10 + (CELL - GAP) * 5;
    *y = (GRIDY + (i / g.cols) * CELL) * 10 + (CELL - GAP) * 5;
}

// A fragmented file's runs joined: from the end of each run to the start of the next.
void links(const mapgrid &g)
{
    puts_("<g id=\"links\" stroke=\"#202020\" stroke-width=\"1\" fill=\"none\" opacity=\"0.6\" pointer-events=\"none\">\n");
    for (uint32_t r = 1; r < sv.nrecs; r++) {
        const survrec &f = sv.recs[r];
        if (f.runs < 2 || f.start < 2 || f.start > sv.last) continue;
        int open = 0;
        // The chain in memory, bounded by the clusters the record owns.
        uint32_t c = f.start;
        for (uint32_t steps = 0; steps < f.owned && sv.owner[c] == r; steps++) {
            uint32_t v = fatlink(sv.fat[0][c]);
            if (fatkind(v) != V_LINK || sv.owner[v] != r) break;
            if (v != c + 1) {
                uint32_t x0, y0, x1, y1;
                centre(g, c, &x0, &y0);
                centre(g, v, &x1, &y1);
                if (x0 != x1 || y0 != y1) {
                    if (!open) puts_("<path d=\"");
                    open = 1;
                    printf_("M%lu.%lu %lu.%luL%lu.%lu %lu.%lu", (unsigned long)x0 / 10, (unsigned long)x0 % 10,
                            (unsigned long)y0 / 10, (unsigned long)y0 % 10, (unsigned long)x1 / 10,
                            (unsigned long)x1 % 10, (unsigned long)y1 / 10, (unsigned long)y1 % 10);
                }
            }
            c = v;
        }
        if (open) puts_("\"/>\n");
    }
    puts_("</g>\n");
}

// The system area as a band of its regions, each as wide as its share of the sectors
// before cluster 2 (at least a few pixels, so that none disappears).
void band(uint32_t width)
{
    struct region { const char *name, *colour; uint32_t first, n; };
    const drivemodel &m = diskinfo;
    region regs[2 + SV_MAXCOPIES];
    int n = 0;
    regs[n++] = {"BOOT", "#506080", 0, m.ressecs};
    static const char *const names[SV_MAXCOPIES] = {"FAT 1", "FAT 2", "FAT 3", "FAT 4"};
    int copies = m.nfats < SV_MAXCOPIES ? (int)m.nfats : (int)SV_MAXCOPIES;
    for (int k = 0; k < copies; k++)
        regs[n++] = {names[k], k % 2 ? "#a08850" : "#806a40", m.ressecs + (uint32_t)k * sv.fatsecs, sv.fatsecs};
    regs[n++] = {"ROOT", "#707070", sv.rootsec, sv.rootsecs};
    uint32_t total = 0;
    for (int i = 0; i < n; i++) total += regs[i].n;
    puts_("<g id=\"system\">\n");
    uint32_t x = MARGIN;
    for (int i = 0; i < n; i++) {
        if (!regs[i].n) continue;
        uint32_t wd = total ? (uint32_t)((uint64_t)regs[i].n * (width - 4 * n) / total) + 4 : 4;
        printf_("<rect x=\"%lu\" y=\"%d\" width=\"%lu\" height=\"%d\" fill=\"%s\"><title>%s: sector", (unsigned long)x,
                BANDY, (unsigned long)(wd - GAP), BANDH, regs[i].colour, regs[i].name);
        if (regs[i].n == 1) printf_(" %lu", (unsigned long)regs[i].first);
        else printf_("s %lu-%lu", (unsigned long)regs[i].first, (unsigned long)(regs[i].first + regs[i].n - 1));
        puts_("</title></rect>\n");
        x += wd;
    }
    puts_("</g>\n");
}

// ---- the legend ----------------------------------------------------------------------------

// A line of the legend: a swatch (a cell in a colour, a free cell with the damage mark,
// a cell with the dot), then its text. Gathered first, so that the picture's height is
// known before it is written.
enum { SW_NONE, SW_FILL, SW_MARK, SW_DOT };
enum { MAXLEGEND = SUMMARYLINES + 6 + 2 + NHUES + 1 + NFILES + 1 };
struct legendentry {
    int swatch;
    uint32_t colour;
    char text[SV_PATHMAX + 80];
};
legendentry legends[MAXLEGEND];
uint32_t nlegend;

char *addlegend(int swatch, uint32_t colour)
{
    if (nlegend == MAXLEGEND) return nullptr;
    legendentry &e = legends[nlegend++];
    e.swatch = swatch;
    e.colour = colour;
    e.text[0] = 0;
    return e.text;
}

void legendtext(int swatch, uint32_t colour, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
void legendtext(int swatch, uint32_t colour, const char *fmt, ...)
{
    char *t = addlegend(swatch, colour);
    if (!t) return;
    va_list ap;
    va_start(ap, fmt);
    rt_vsnprintf(t, sizeof legends[0].text, fmt, ap);
    va_end(ap);
}

// The summary; the damage first, when there is any, then the free clusters and the
// fragmented files; the parts of the tree in their hues; the largest files.
void buildlegend()
{
    nlegend = 0;
    mapcounts m;
    mapcount(m);
    char sum[SUMMARYLINES][SUMMARYLEN];
    mapsummary(m, sum);
    for (auto &line : sum) legendtext(SW_NONE, 0, "%s", line);
    struct { uint32_t n; int swatch; uint32_t colour; const char *what; } classes[] = {
        {m.cross, SW_FILL, C_CROSS, "cross-linked: in more than one chain"},
        {m.lost, SW_FILL, C_LOST, "lost: in use, but no entry leads to it"},
        {m.bad, SW_FILL, C_BAD, "bad"},
        {m.marked, SW_MARK, C_MARK, "damaged: a chain loops, leaves the disk or runs into a free or bad cluster, "
                                    "or the FAT copies differ"},
        {m.deleted, SW_FILL, C_DELETED, "deleted: free, but a deleted file's data most likely lies there"},
        {m.free, SW_FILL, C_FREE, "free"}};
    for (auto &k : classes)
        if (k.n || k.colour == C_FREE)
            legendtext(k.swatch, k.colour, "%s: %lu cluster%s", k.what, (unsigned long)k.n, k.n == 1 ? "" : "s");
    if (m.fragmented)
        legendtext(SW_DOT, C_DOT, "in more than one run: the dot, the runs joined by lines (%lu file%s)",
                   (unsigned long)m.fragmented, m.fragmented == 1 ? "" : "s");
    if (mp.ngroups) legendtext(SW_NONE, 0, "the directories that hold the most clusters (their share of the used):");
    uint32_t others = mp.others, moreclusters = mp.otherclusters;
    for (uint32_t i = 0; i < mp.ngroups; i++) {
        if (i >= NHUES) {
            others++;
            moreclusters += mp.groups[i].clusters;
            continue;
        }
        char *t = addlegend(SW_FILL, hues[i][0]);
        if (t) groupline(mp.groups[i], m, t, sizeof legends[0].text);
    }
    if (others) {
        char share[12];
        sharetext(share, sizeof share, moreclusters, m.owned);
        legendtext(SW_FILL, greys[0], "%lu other part%s of the tree: %lu cluster%s (%s)", (unsigned long)others,
                   others == 1 ? "" : "s", (unsigned long)moreclusters, moreclusters == 1 ? "" : "s", share);
    }
    uint32_t top[NFILES];
    uint32_t n = largestfiles(top, NFILES);
    if (n) legendtext(SW_NONE, 0, "the largest files:");
    for (uint32_t i = 0; i < n; i++) {
        char *t = addlegend(SW_FILL, colourof(top[i]));
        if (t) fileline(top[i], t, sizeof legends[0].text);
    }
    uint32_t more = tiedfiles(top, n);
    if (more) {
        char *t = addlegend(SW_NONE, 0);
        if (t) tiedline(more, sv.recs[top[n - 1]].owned, t, sizeof legends[0].text);
    }
}

void legend(uint32_t y)
{
    puts_("<g id=\"legend\">\n");
    for (uint32_t i = 0; i < nlegend; i++, y += LEGENDLINE) {
        const legendentry &e = legends[i];
        uint32_t tx = MARGIN;
        if (e.swatch != SW_NONE) {
            uint32_t fill = e.swatch == SW_MARK ? C_FREE : e.swatch == SW_DOT ? hues[0][0] : e.colour;
            printf_("<rect x=\"%d\" y=\"%lu\" width=\"10\" height=\"10\" fill=\"#%06lx\"/>", MARGIN, (unsigned long)y,
                    (unsigned long)fill);
            if (e.swatch == SW_MARK)
                printf_("<rect x=\"%d\" y=\"%lu\" width=\"4\" height=\"4\" fill=\"#%06lx\"/>", MARGIN, (unsigned long)y,
                        (unsigned long)e.colour);
            if (e.swatch == SW_DOT)
                printf_("<rect x=\"%d\" y=\"%lu\" width=\"3\" height=\"3\" fill=\"#%06lx\"/>", MARGIN + 7,
                        (unsigned long)(y + 7), (unsigned long)e.colour);
            tx += 16;
        }
        printf_("<text x=\"%lu\" y=\"%lu\">", (unsigned long)tx, (unsigned long)(y + 9));
        text(e.text);
        puts_("</text>\n");
    }
    puts_("</g>\n");
}

}  // namespace

int mapsvg(const char *path)
{
    mapgrid g;
    mapgridof(g, COLS, MAXCELLS);
    uint32_t width = 2 * MARGIN + COLS * CELL;
    uint32_t gridend = GRIDY + g.rows * CELL;
    buildlegend();
    uint32_t height = gridend + 16 + nlegend * LEGENDLINE + MARGIN;

    if (dos_create(path, 0, &w.handle) != 0) {
        outmsg("%s: the map cannot be written: %s", path, rt_strerror(rt_errno));
        return RPT_FAILED;
    }
    w.len = 0;
    w.failed = 0;
    // The layout is in the root's data- attributes, so that a program can find the cell
    // of a cluster: column (c - 2) / group % cols, row (c - 2) / group / cols.
    printf_("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%lu\" height=\"%lu\" viewBox=\"0 0 %lu %lu\" "
            "shape-rendering=\"crispEdges\" font-family=\"monospace\" font-size=\"12\" "
            "data-cell=\"%d\" data-cols=\"%lu\" data-x=\"%d\" data-y=\"%d\" data-group=\"%lu\" data-last=\"%lu\">\n",
            (unsigned long)width, (unsigned long)height, (unsigned long)width, (unsigned long)height, CELL,
            (unsigned long)g.cols, MARGIN, GRIDY, (unsigned long)g.group, (unsigned long)sv.last);
    printf_("<rect width=\"%lu\" height=\"%lu\" fill=\"#ffffff\"/>\n<text x=\"%d\" y=\"20\">%c: ", (unsigned long)width,
            (unsigned long)height, MARGIN, 'A' + diskinfo.drive - 1);
    text(sv.label[0] ? sv.label : "(no label)");
    printf_(" - FAT%d, %lu clusters of %lu bytes, %lu cluster%s a cell</text>\n", sv.fatbits,
            (unsigned long)(sv.last >= 2 ? sv.last - 1u : 0), (unsigned long)sv.clustsecs * diskinfo.secsize,
            (unsigned long)g.group, g.group == 1 ? "" : "s");
    band(width - 2 * MARGIN);
    grid(g);
    overlays(g);
    links(g);
    legend(gridend + 16);
    puts_("</svg>\n");
    flush();
    int failed = w.failed;
    if (dos_close(w.handle) != 0) failed = 1;
    if (failed) {
        outmsg("%s: the map could not be written whole", path);
        return RPT_FAILED;
    }
    return RPT_NOTHING;
}
