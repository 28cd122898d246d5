// The map as an SVG picture, written by the program itself: a band for the system area,
// a grid of cells (a run of cells of one owner in a row is one rectangle), a mark on
// damaged cells, thin lines joining a fragmented file's runs, a legend. Each rectangle
// carries a title (the browser shows it on hover): its clusters, sectors and owner.
#include "report/map.h"
#include "report/out.h"
#include "report/report.h"
#include "report/survey.h"
#include "diskio/diskinfo.h"
#include "platform/dos.h"
#include "platform/rtl.h"
#include <cmath>
#include <cstdarg>
#include <cstring>

namespace {

// Geometry, in pixels. A cell is CELL wide with a GAP to the next; at most MAXCELLS cells
// (COLS a row), so a 2 GB drive of 65,525 clusters is drawn four clusters a cell.
enum { CELL = 8, GAP = 1, COLS = 128, MAXCELLS = COLS * 128, MARGIN = 10, BANDY = 30, BANDH = 14,
       GRIDY = 56, MARK = 3, LEGENDLINE = 16, NLEGEND = 12 };

// Colours of what is not a file (files and directories take theirs from ownercolour,
// never fully saturated, so they meet none of these).
const char *const C_FREE = "#eeeeee", *const C_BAD = "#000000", *const C_LOST = "#ff8800",
                  *const C_CROSS = "#e00000", *const C_MARK = "#ff00ff";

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

// Text of the disk inside the picture: markup characters as entities, bytes that are no
// printable ASCII as \xHH (as the records of the other reports write them).
void text(const char *s)
{
    for (; *s; s++) {
        uint8_t c = (uint8_t)*s;
        if (c == '&') puts_("&amp;");
        else if (c == '<') puts_("&lt;");
        else if (c == '>') puts_("&gt;");
        else if (c == '"') puts_("&quot;");
        else if (c < 0x20 || c > 0x7E) printf_("\\x%02X", c);
        else put(s, 1);
    }
}

// Golden-angle hues over three saturations and lightnesses: neighbours in the walk
// (which are neighbours on the disk) differ at a glance.
void ownercolour(uint32_t rec, char *out)
{
    static const double sat[3] = {0.62, 0.45, 0.72}, lig[3] = {0.50, 0.66, 0.36};
    double h = std::fmod(rec * 137.508, 360.0) / 60.0, s = sat[(rec / 3) % 3], l = lig[rec % 3];
    double c = (1 - std::fabs(2 * l - 1)) * s, x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1)), m = l - c / 2;
    double rgb[3] = {0, 0, 0};
    int seg = (int)h % 6;
    static const int pick[6][3] = {{0, 1, 2}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}, {1, 2, 0}, {0, 2, 1}};
    double v[3] = {c, x, 0};
    for (int i = 0; i < 3; i++) rgb[i] = v[pick[seg][i]] + m;
    rt_snprintf(out, 8, "#%02x%02x%02x", (int)std::lround(rgb[0] * 255), (int)std::lround(rgb[1] * 255),
                (int)std::lround(rgb[2] * 255));
}

const char *colourof(uint32_t key, char *buf)
{
    switch (key) {
    case K_FREE: return C_FREE;
    case K_BAD: return C_BAD;
    case K_LOST: return C_LOST;
    case K_CROSS: return C_CROSS;
    default: ownercolour(key, buf); return buf;
    }
}

uint32_t sectorsof(uint16_t c) { return svclustsector(c); }

// "cluster 5, sectors 40-43" or "clusters 5-9, sectors 40-59".
void span(uint16_t a, uint16_t b)
{
    uint32_t s0 = sectorsof(a), s1 = sectorsof(b) + sv.clustsecs - 1;
    if (a == b) printf_("cluster %u, sector%s %lu", (unsigned)a, s0 == s1 ? "" : "s", (unsigned long)s0);
    else printf_("clusters %u-%u, sectors %lu", (unsigned)a, (unsigned)b, (unsigned long)s0);
    if (s1 != s0) printf_("-%lu", (unsigned long)s1);
}

// The owners of a group, each with its count, in the order of their first cluster.
void ownerlist(uint16_t a, uint16_t b)
{
    enum { MAXGROUP = 8 };
    char seen[MAXGROUP][SV_PATHMAX];
    unsigned count[MAXGROUP];
    int n = 0;
    for (uint32_t c = a; c <= b; c++) {
        const char *t = ownertext((uint16_t)c);
        int i = 0;
        while (i < n && strcmp(seen[i], t) != 0) i++;
        if (i == n) {
            if (n == MAXGROUP) continue;
            strcpy(seen[n], t);
            count[n++] = 0;
        }
        count[i]++;
    }
    for (int i = 0; i < n; i++) {
        if (i) puts_(", ");
        text(seen[i]);
        printf_(" (%u)", count[i]);
    }
}

void cellrect(const mapgrid &g, uint32_t i, uint32_t k, const mapcell &first, const mapcell &lastcell)
{
    char buf[8];
    uint32_t x = MARGIN + (i % g.cols) * CELL, y = GRIDY + (i / g.cols) * CELL;
    printf_("<rect x=\"%lu\" y=\"%lu\" width=\"%lu\" height=\"%d\" fill=\"%s\"><title>", (unsigned long)x,
            (unsigned long)y, (unsigned long)(k * CELL - GAP), CELL - GAP, colourof(first.key, buf));
    span(first.first, lastcell.last);
    puts_(": ");
    if ((first.pure && first.key != K_CROSS) || first.first == first.last) text(ownertext(first.first));
    else ownerlist(first.first, first.last);
    if (first.marks) {
        puts_("; damaged: ");
        puts_(markwhy(first.marks));
    }
    puts_("</title></rect>\n");
}

void grid(const mapgrid &g)
{
    puts_("<g id=\"clusters\">\n");
    for (uint32_t i = 0; i < g.ncells;) {
        mapcell a;
        mapcellof(g, i, &a);
        uint32_t k = 1;
        // One rectangle for a run of whole cells of one owner (not cross-links, whose
        // owners differ from cluster to cluster), unmarked, within the row.
        if (a.pure && !a.marks && a.key != K_CROSS) {
            mapcell b;
            while (i + k < g.ncells && (i + k) % g.cols != 0) {
                mapcellof(g, i + k, &b);
                if (!b.pure || b.marks || b.key != a.key) break;
                k++;
            }
        }
        mapcell lastcell = a;
        if (k > 1) mapcellof(g, i + k - 1, &lastcell);
        cellrect(g, i, k, a, lastcell);
        i += k;
    }
    puts_("</g>\n<g id=\"marks\" fill=\"");
    puts_(C_MARK);
    puts_("\">\n");
    for (uint32_t i = 0; i < g.ncells; i++) {
        mapcell a;
        mapcellof(g, i, &a);
        if (a.marks)
            printf_("<rect x=\"%lu\" y=\"%lu\" width=\"%d\" height=\"%d\"/>\n", (unsigned long)(MARGIN + (i % g.cols) * CELL),
                    (unsigned long)(GRIDY + (i / g.cols) * CELL), MARK, MARK);
    }
    puts_("</g>\n");
}

// The centre of the cell of cluster c, in tenths of a pixel.
void centre(const mapgrid &g, uint16_t c, uint32_t *x, uint32_t *y)
{
    uint32_t i = (uint32_t)(c - 2) / g.group;
    *x = (MARGIN + (i % g.cols) * CELL) * 10 + (CELL - GAP) * 5;
    *y = (GRIDY + (i / g.cols) * CELL) * 10 + (CELL - GAP) * 5;
}

// A fragmented file's runs joined: from the end of each run to the start of the next.
void links(const mapgrid &g)
{
    puts_("<g id=\"links\" stroke=\"#202020\" stroke-width=\"1\" fill=\"none\" opacity=\"0.6\">\n");
    for (uint32_t r = 1; r < sv.nrecs; r++) {
        const survrec &f = sv.recs[r];
        if (f.runs < 2 || f.start < 2 || f.start > sv.last) continue;
        int open = 0;
        // The chain in memory, bounded by the clusters the record owns.
        uint16_t c = f.start;
        for (uint32_t steps = 0; steps < f.owned && sv.owner[c] == r; steps++) {
            uint16_t v = sv.fat[0][c];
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
    for (int k = 0; k < copies; k++) regs[n++] = {names[k], k % 2 ? "#a08850" : "#806a40", m.ressecs + (uint32_t)k * m.fatsecs, m.fatsecs};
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

void legendline(uint32_t y, const char *colour, const char *label, uint32_t clusters, int raw)
{
    printf_("<rect x=\"%d\" y=\"%lu\" width=\"10\" height=\"10\" fill=\"%s\"/><text x=\"%d\" y=\"%lu\">", MARGIN,
            (unsigned long)y, colour, MARGIN + 16, (unsigned long)(y + 9));
    if (raw) puts_(label);
    else text(label);
    printf_(" (%lu cluster%s)</text>\n", (unsigned long)clusters, clusters == 1 ? "" : "s");
}

uint32_t legend(uint32_t y)
{
    mapcounts m;
    mapcount(m);
    puts_("<g id=\"legend\">\n");
    struct { const char *colour, *label; uint32_t n; } classes[] = {
        {C_FREE, "free", m.free}, {C_BAD, "bad", m.bad}, {C_LOST, "lost: in use, but no entry leads to it", m.lost},
        {C_CROSS, "cross-linked: two owners", m.cross}, {C_MARK, "damaged (the corner mark)", m.marked}};
    for (auto &c : classes) {
        if (!c.n && c.colour != C_FREE) continue;
        legendline(y, c.colour, c.label, c.n, 1);
        y += LEGENDLINE;
    }
    uint32_t top[NLEGEND];
    uint32_t n = largest(top, NLEGEND);
    if (n) {
        printf_("<text x=\"%d\" y=\"%lu\">the largest files and directories:</text>\n", MARGIN, (unsigned long)(y + 9));
        y += LEGENDLINE;
    }
    for (uint32_t i = 0; i < n; i++) {
        char buf[8], label[SV_PATHMAX + 8];
        strcpy(label, svpath(top[i]));
        if (sv.recs[top[i]].isdir) strcat(label, " <DIR>");
        legendline(y, colourof(top[i], buf), label, sv.recs[top[i]].owned, 0);
        y += LEGENDLINE;
    }
    puts_("</g>\n");
    return y;
}

}  // namespace

int mapsvg(const char *path)
{
    mapgrid g;
    mapgridof(g, COLS, MAXCELLS);
    uint32_t width = 2 * MARGIN + COLS * CELL;
    uint32_t gridend = GRIDY + g.rows * CELL;
    mapcounts m;
    mapcount(m);
    uint32_t top[NLEGEND];
    uint32_t lines = 6 + largest(top, NLEGEND) + 1;
    uint32_t height = gridend + 16 + lines * LEGENDLINE + MARGIN;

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
            "data-cell=\"%d\" data-cols=\"%lu\" data-x=\"%d\" data-y=\"%d\" data-group=\"%lu\" data-last=\"%u\">\n",
            (unsigned long)width, (unsigned long)height, (unsigned long)width, (unsigned long)height, CELL,
            (unsigned long)g.cols, MARGIN, GRIDY, (unsigned long)g.group, (unsigned)sv.last);
    printf_("<rect width=\"%lu\" height=\"%lu\" fill=\"#ffffff\"/>\n<text x=\"%d\" y=\"20\">%c: ", (unsigned long)width,
            (unsigned long)height, MARGIN, 'A' + diskinfo.drive - 1);
    text(sv.label[0] ? sv.label : "(no label)");
    printf_(" - FAT%d, %lu clusters of %lu bytes, %lu cluster%s a cell</text>\n", sv.fatbits,
            (unsigned long)(sv.last >= 2 ? sv.last - 1u : 0), (unsigned long)sv.clustsecs * diskinfo.secsize,
            (unsigned long)g.group, g.group == 1 ? "" : "s");
    band(width - 2 * MARGIN);
    grid(g);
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
