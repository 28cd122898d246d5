// The map's cells and legend, on the survey's tables: no second walk of the disk.
#include "report/map.h"
#include "report/out.h"
#include "report/report.h"
#include "report/survey.h"
#include "platform/dos.h"

// Reduces the survey's flags, owners and first FAT copy to one key for each cluster, then builds
// the cells, the counts and the report's result on it. A picture calls mapgridof first, then
// mapcellof for indexes below ncells; mapcount classifies through the same mapkey, so legend and
// cells agree. The order of tests in mapkey matters: a cross-linked cluster shows as such even
// when it has an owner.
uint32_t mapkey(uint16_t c)
{
    uint8_t f = sv.flags[c];
    if (f & CF_CROSS) return K_CROSS;
    if (sv.owner[c]) return sv.owner[c];
    if (f & CF_LOST) return K_LOST;
    return fatkind(sv.fat[0][c]) == V_BAD ? K_BAD : K_FREE;
}

void mapgridof(mapgrid &g, uint32_t cols, uint32_t maxcells)
{
    uint32_t n = sv.last >= 2 ? sv.last - 1u : 0;
    // Both divisions round up: 65,525 clusters in at most 16,384 cells give groups of 4 and 16,382
    // cells.
    g.group = n > maxcells ? (n + maxcells - 1) / maxcells : 1;
    g.ncells = (n + g.group - 1) / g.group;
    g.cols = cols;
    g.rows = (g.ncells + cols - 1) / cols;
}

void mapcellof(const mapgrid &g, uint32_t i, mapcell *cell)
{
    uint32_t a = 2 + i * g.group, b = a + g.group - 1;
    // The last cell may hold fewer clusters than the group.
    if (b > sv.last) b = sv.last;
    cell->first = (uint16_t)a;
    cell->last = (uint16_t)b;
    cell->marks = 0;
    // The majority of a few clusters: counted by comparing each with the others.
    uint32_t best = mapkey((uint16_t)a), bestn = 0;
    for (uint32_t c = a; c <= b; c++) {
        cell->marks |= sv.flags[c] & MARKS;
        uint32_t k = mapkey((uint16_t)c), n = 0;
        for (uint32_t d = a; d <= b; d++) n += mapkey((uint16_t)d) == k;
        // Strictly greater, so a tie keeps the earlier key: keys 5, 7, 7, 5 give 5.
        if (n > bestn) {
            best = k;
            bestn = n;
        }
    }
    cell->key = best;
    cell->pure = bestn == b - a + 1;
}

uint32_t largest(uint32_t *top, uint32_t n)
{
    uint32_t have = 0;
    for (uint32_t r = 1; r < sv.nrecs; r++) {
        uint32_t owned = sv.recs[r].owned;
        if (!owned || (have == n && owned <= sv.recs[top[have - 1]].owned)) continue;
        // A full list gives up its last place: with n = 2 holding 9 and 4, a record of 6 replaces
        // the 4.
        uint32_t at = have < n ? have++ : n - 1;
        // Kept in order, the first met first among equals.
        while (at > 0 && sv.recs[top[at - 1]].owned < owned) {
            top[at] = top[at - 1];
            at--;
        }
        top[at] = r;
    }
    return have;
}

void mapcount(mapcounts &m)
{
    m = mapcounts{};
    for (uint32_t c = 2; c <= sv.last; c++) {
        uint32_t k = mapkey((uint16_t)c);
        if (k == K_FREE) m.free++;
        else if (k == K_BAD) m.bad++;
        else if (k == K_LOST) m.lost++;
        else if (k == K_CROSS) m.cross++;
        else m.owned++;
        // Counted beside the class, so a marked cluster is in two counts.
        m.marked += (sv.flags[c] & MARKS) != 0;
    }
}

const char *markwhy(uint8_t marks)
{
    // Several marks may be set; the first match here is the only one named.
    if (marks & CF_LOOP) return "its chain loops";
    if (marks & CF_LEAVES) return "its link leaves the data area";
    if (marks & CF_TOFREE) return "a chain runs into it, but it is free";
    if (marks & CF_TOBAD) return "a chain runs into it, but it is marked bad";
    if (marks & CF_DIFFERS) return "the FAT copies differ";
    return "";
}

int mapreport(const dosreport *r)
{
    // A failed picture ends the report before any text is written.
    if (r->mapfile && mapsvg(r->mapfile) != RPT_NOTHING) return RPT_FAILED;
    if (r->maptext) maptext();
    // Something found: damage the survey met, as --check would list it.
    bool damage = sv.nfinds || sv.ncross;
    for (uint32_t c = 2; c <= sv.last && !damage; c++) damage = (sv.flags[c] & CF_DIFFERS) != 0;
    return damage ? RPT_FOUND : RPT_NOTHING;
}
