// The map as text: a grid of characters, one for each cell, a row of them with the
// number of its first cluster before it, and the legend of the characters after it.
#include "report/map.h"
#include "report/out.h"
#include "report/report.h"
#include "report/survey.h"
#include "diskio/diskinfo.h"
#include "platform/rtl.h"
#include <cstring>

namespace {

// Up to 64 rows of 64 characters: a 2 GB drive is drawn sixteen clusters a character.
enum { TCOLS = 64, TMAXCELLS = TCOLS * 64, NLETTERS = 26 };

// The characters of what is not one of the largest owners.
enum : char { T_FREE = '.', T_BAD = 'B', T_LOST = 'L', T_CROSS = 'X', T_MARK = '!', T_OTHER = '#' };

uint32_t letters[NLETTERS];
uint32_t nletters;

char charof(const mapcell &c)
{
    if (c.marks) return T_MARK;
    switch (c.key) {
    case K_FREE: return T_FREE;
    case K_BAD: return T_BAD;
    case K_LOST: return T_LOST;
    case K_CROSS: return T_CROSS;
    default:
        for (uint32_t i = 0; i < nletters; i++)
            if (letters[i] == c.key) return (char)('a' + i);
        return T_OTHER;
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
    nletters = largest(letters, NLETTERS);
    char line[SV_PATHMAX + 80], label[60];
    printable(label, sizeof label, sv.label[0] ? sv.label : "(no label)");
    rt_snprintf(line, sizeof line, "%c: %s - FAT%d, %lu clusters of %lu bytes, %lu cluster%s a character",
                'A' + diskinfo.drive - 1, label, sv.fatbits, (unsigned long)(sv.last >= 2 ? sv.last - 1u : 0),
                (unsigned long)sv.clustsecs * diskinfo.secsize, (unsigned long)g.group, g.group == 1 ? "" : "s");
    outline(line);
    const drivemodel &m = diskinfo;
    rt_snprintf(line, sizeof line, "system area: BOOT %u, FAT %u x %u, ROOT %lu sectors; cluster 2 at sector %lu",
                (unsigned)m.ressecs, (unsigned)m.nfats, (unsigned)m.fatsecs, (unsigned long)sv.rootsecs,
                (unsigned long)sv.datasec);
    outline(line);
    for (uint32_t row = 0; row < g.rows; row++) {
        uint32_t first = row * g.cols;
        int n = rt_snprintf(line, sizeof line, "%6lu ", (unsigned long)(2 + first * g.group));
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
    rt_snprintf(line, sizeof line, ". free %lu  B bad %lu  L lost %lu  X cross-linked %lu  ! damaged %lu  # other",
                (unsigned long)k.free, (unsigned long)k.bad, (unsigned long)k.lost, (unsigned long)k.cross,
                (unsigned long)k.marked);
    outline(line);
    for (uint32_t i = 0; i < nletters; i++) {
        char path[SV_PATHMAX];
        const survrec &r = sv.recs[letters[i]];
        printable(path, sizeof path, svpath(letters[i]));
        rt_snprintf(line, sizeof line, "%c %s%s (%lu cluster%s)", 'a' + i, path, r.isdir ? " <DIR>" : "",
                    (unsigned long)r.owned, r.owned == 1 ? "" : "s");
        outline(line);
    }
    return RPT_NOTHING;
}
