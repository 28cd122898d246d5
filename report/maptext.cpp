// The map as text: a grid of characters, one for each cell, a row of them with the
// number of its first cluster before it, each part of the tree a letter of its own; the
// legend after it: the summary, the characters, the parts, the largest files.
#include "report/map.h"
#include "report/out.h"
#include "report/report.h"
#include "report/survey.h"
#include "diskio/diskinfo.h"
#include "platform/rtl.h"
#include <cstring>

namespace {

// Up to 64 rows of 64 characters: a 2 GB drive is drawn sixteen clusters a character.
enum { TCOLS = 64, TMAXCELLS = TCOLS * 64, NFILES = 8 };
static_assert(MAXGROUPS <= 26, "a letter for each part");

// The characters of what is not in one of the lettered parts.
enum : char { T_FREE = '.', T_BAD = 'B', T_LOST = 'L', T_CROSS = 'X', T_MARK = '!', T_OTHER = '#', T_DELETED = '_' };

char charof(const mapcell &c)
{
    if (c.marks) return T_MARK;
    switch (c.key) {
    case K_FREE: return T_FREE;
    case K_DELETED: return T_DELETED;
    case K_BAD: return T_BAD;
    case K_LOST: return T_LOST;
    case K_CROSS: return T_CROSS;
    default: {
        int g = partof(c.key);
        return g < MAXGROUPS ? (char)('a' + g) : (char)T_OTHER;
    }
    }
}

// Text of the disk on a line of its own: printable ASCII, the rest as \xHH.
void printable(char *to, size_t size, const char *from)
{
    size_t n = 0;
    for (; *from && n + 5 < size; from++) {
        uint8_t c = (uint8_t)*from;
        if (c >= 0x20 && c <= 0x7E) to[n++] = (char)c;
        else n += (size_t)rt_snprintf(to + n, size - n, "\\x%02X", c);
    }
    to[n] = 0;
}

}  // namespace

int maptext()
{
    mapgrid g;
    mapgridof(g, TCOLS, TMAXCELLS);
    char line[SV_PATHMAX + 80], label[60];
    printable(label, sizeof label, sv.label[0] ? sv.label : "(no label)");
    rt_snprintf(line, sizeof line, "%c: %s - FAT%d, %lu clusters of %lu bytes, %lu cluster%s a character",
                'A' + diskinfo.drive - 1, label, sv.fatbits, (unsigned long)(sv.last >= 2 ? sv.last - 1u : 0),
                (unsigned long)sv.clustsecs * diskinfo.secsize, (unsigned long)g.group, g.group == 1 ? "" : "s");
    outline(line);
    const drivemodel &m = diskinfo;
    if (sv.fatbits == 32)
        rt_snprintf(line, sizeof line, "system area: BOOT %u, FAT %u x %lu sectors; cluster 2 at sector %lu; the root at cluster %lu",
                    (unsigned)m.ressecs, (unsigned)m.nfats, (unsigned long)sv.fatsecs, (unsigned long)sv.datasec,
                    (unsigned long)sv.rootclust);
    else
        rt_snprintf(line, sizeof line, "system area: BOOT %u, FAT %u x %u, ROOT %lu sectors; cluster 2 at sector %lu",
                    (unsigned)m.ressecs, (unsigned)m.nfats, (unsigned)sv.fatsecs, (unsigned long)sv.rootsecs,
                    (unsigned long)sv.datasec);
    outline(line);
    // The rows' first clusters in one column: six places, more for a drive of millions.
    int width = 6;
    for (uint32_t top = g.rows ? 2 + (g.rows - 1) * g.cols * g.group : 2; top >= 1000000; top /= 10) width++;
    for (uint32_t row = 0; row < g.rows; row++) {
        uint32_t first = row * g.cols;
        int n = rt_snprintf(line, sizeof line, "%*lu ", width, (unsigned long)(2 + first * g.group));
        for (uint32_t i = first; i < first + g.cols && i < g.ncells; i++) {
            mapcell c;
            mapcellof(g, i, &c);
            line[n++] = charof(c);
        }
        line[n] = 0;
        outline(line);
    }
    mapcounts k;
    mapcount(k);
    char sum[SUMMARYLINES][SUMMARYLEN];
    mapsummary(k, sum);
    for (auto &l : sum) outline(l);
    rt_snprintf(line, sizeof line, ". free %lu  B bad %lu  L lost %lu  X cross-linked %lu  ! damaged %lu  # other",
                (unsigned long)k.free, (unsigned long)k.bad, (unsigned long)k.lost, (unsigned long)k.cross,
                (unsigned long)k.marked);
    if (k.deleted) {
        size_t at = strlen(line);
        rt_snprintf(line + at, sizeof line - at, "  _ deleted %lu", (unsigned long)k.deleted);
    }
    outline(line);
    for (uint32_t i = 0; i < mp.ngroups; i++) {
        char text[SV_PATHMAX + 60];
        groupline(mp.groups[i], k, text, sizeof text);
        line[0] = (char)('a' + i);
        line[1] = ' ';
        printable(line + 2, sizeof line - 2, text);
        outline(line);
    }
    if (mp.others) {
        char share[12];
        sharetext(share, sizeof share, mp.otherclusters, k.owned);
        rt_snprintf(line, sizeof line, "# %lu other part%s of the tree: %lu cluster%s (%s)", (unsigned long)mp.others,
                    mp.others == 1 ? "" : "s", (unsigned long)mp.otherclusters, mp.otherclusters == 1 ? "" : "s", share);
        outline(line);
    }
    uint32_t top[NFILES];
    uint32_t n = largestfiles(top, NFILES);
    if (n) outline("the largest files:");
    for (uint32_t i = 0; i < n; i++) {
        char text[SV_PATHMAX + 60];
        fileline(top[i], text, sizeof text);
        line[0] = line[1] = ' ';
        printable(line + 2, sizeof line - 2, text);
        outline(line);
    }
    if (uint32_t more = tiedfiles(top, n)) {
        tiedline(more, sv.recs[top[n - 1]].owned, line + 2, sizeof line - 2);
        outline(line);
    }
    return RPT_NOTHING;
}
