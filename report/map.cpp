// The map's cells and legend, on the survey's tables: no second walk of the disk.
#include "report/map.h"
#include "report/out.h"
#include "report/report.h"
#include "report/survey.h"
#include "platform/dos.h"
#include "platform/rtl.h"
#include <cstring>

uint32_t mapkey(uint32_t c)
{
    uint8_t f = sv.flags[c];
    if (f & CF_CROSS) return K_CROSS;
    if (sv.owner[c]) return sv.owner[c];
    if (f & CF_LOST) return K_LOST;
    if (fatkind(sv.fat[0][c]) == V_BAD) return K_BAD;
    return sv.gone && sv.gone[c] ? K_DELETED : K_FREE;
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

namespace {

// The keys of a large cell counted in a table: slots enough for twice the largest group
// (a map has at least 4096 cells, FAT32 at most 0x0FFFFFF5 clusters), each slot valid
// for the cell whose stamp it carries, so nothing is cleared between cells.
enum { MAXGROUP = 1 << 16, NTALLY = 2 * MAXGROUP, FEW = 8 };
struct tally { uint32_t key, n, first, stamp; };
tally tallies[NTALLY];
uint32_t stamp;

// The key with the most clusters of a..b, the first met among equals; its count in *n.
uint32_t majority(uint32_t a, uint32_t b, uint32_t *bestn)
{
    uint32_t slots = 16;
    while (slots < 2 * (b - a + 1) && slots < NTALLY) slots *= 2;
    if (!++stamp) {
        for (tally &t : tallies) t.stamp = 0;
        stamp = 1;
    }
    uint32_t best = mapkey(a), bn = 0, bestfirst = 0, prevkey = 0;
    tally *prev = nullptr;
    for (uint32_t c = a; c <= b; c++) {
        uint32_t k = mapkey(c);
        tally *t = prev && prevkey == k ? prev : nullptr;     // runs of one owner
        for (uint32_t h = k * 2654435761u & (slots - 1); !t; h = (h + 1) & (slots - 1)) {
            tally &s = tallies[h];
            if (s.stamp != stamp) s = {k, 0, c, stamp};
            if (s.key == k) t = &s;
        }
        t->n++;
        if (t->n > bn || (t->n == bn && t->first < bestfirst)) {
            best = k;
            bn = t->n;
            bestfirst = t->first;
        }
        prev = t;
        prevkey = k;
    }
    *bestn = bn;
    return best;
}

}  // namespace

void mapcellof(const mapgrid &g, uint32_t i, mapcell *cell)
{
    uint32_t a = 2 + i * g.group, b = a + g.group - 1;
    if (b > sv.last) b = sv.last;
    cell->first = a;
    cell->last = b;
    cell->marks = 0;
    for (uint32_t c = a; c <= b; c++) cell->marks |= sv.flags[c] & MARKS;
    uint32_t best, bestn = 0;
    if (b - a < FEW) {
        // The majority of a few clusters: counted by comparing each with the others.
        best = mapkey(a);
        for (uint32_t c = a; c <= b; c++) {
            uint32_t k = mapkey(c), n = 0;
            for (uint32_t d = a; d <= b; d++) n += mapkey(d) == k;
            if (n > bestn) {
                best = k;
                bestn = n;
            }
        }
    } else {
        best = majority(a, b, &bestn);
    }
    cell->key = best;
    cell->pure = bestn == b - a + 1;
}

int fragmented(uint32_t key)
{
    return key >= 1 && key < sv.nrecs && !sv.recs[key].isdir && sv.recs[key].runs > 1;
}

uint32_t largestfiles(uint32_t *top, uint32_t n)
{
    uint32_t have = 0;
    for (uint32_t r = 1; r < sv.nrecs; r++) {
        uint32_t owned = sv.recs[r].owned;
        if (!owned || sv.recs[r].isdir || (have == n && owned <= sv.recs[top[have - 1]].owned)) continue;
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

uint32_t tiedfiles(const uint32_t *top, uint32_t n)
{
    if (!n) return 0;
    uint32_t least = sv.recs[top[n - 1]].owned, listed = 0, all = 0;
    for (uint32_t i = 0; i < n; i++) listed += sv.recs[top[i]].owned == least;
    for (uint32_t r = 1; r < sv.nrecs; r++) all += !sv.recs[r].isdir && sv.recs[r].owned == least;
    return all - listed;
}

void mapcount(mapcounts &m)
{
    m = mapcounts{};
    for (uint32_t c = 2; c <= sv.last; c++) {
        uint32_t k = mapkey(c);
        m.total++;
        if (k == K_FREE) m.free++;
        else if (k == K_DELETED) m.deleted++;
        else if (k == K_BAD) m.bad++;
        else if (k == K_LOST) m.lost++;
        else m.owned++;
        m.cross += k == K_CROSS;
        m.marked += (sv.flags[c] & MARKS) != 0;
    }
    for (uint32_t i = 0; i < sv.nfinds; i++) m.lostchains += sv.finds[i].why == W_LOSTCHAIN;
    // A file is counted by its chain, so that one whose clusters all went to an earlier
    // owner of a cross-link is still a file in its runs.
    for (uint32_t r = 1; r < sv.nrecs; r++) {
        if (sv.recs[r].isdir || !sv.recs[r].runs) continue;
        m.files++;
        m.fragmented += sv.recs[r].runs > 1;
    }
}

void sharetext(char *buf, uint32_t size, uint32_t n, uint32_t total)
{
    uint32_t tenths = total ? (uint32_t)(((uint64_t)n * 1000 + total / 2) / total) : 0;
    if (n && !tenths) rt_snprintf(buf, size, "<0.1%%");
    else rt_snprintf(buf, size, "%lu.%lu%%", (unsigned long)(tenths / 10), (unsigned long)(tenths % 10));
}

void mapsummary(const mapcounts &m, char lines[SUMMARYLINES][SUMMARYLEN])
{
    // Every cluster in exactly one class, so the counts add up to the whole; the free
    // ones a deleted file's data most likely holds are a class of their own, named when
    // there are any.
    char chains[40] = "";
    if (m.lostchains)
        rt_snprintf(chains, sizeof chains, " in %lu chain%s", (unsigned long)m.lostchains, m.lostchains == 1 ? "" : "s");
    struct { uint32_t n; const char *what, *after; int always; } classes[] = {
        {m.owned, "used", "", 1}, {m.free, "free", "", 1}, {m.deleted, "deleted", "", 0}, {m.bad, "bad", "", 1},
        {m.lost, "lost", chains, 1}};
    uint32_t at = (uint32_t)rt_snprintf(lines[0], SUMMARYLEN, "%lu clusters:", (unsigned long)m.total);
    char share[12];
    for (auto &k : classes) {
        if (!k.n && !k.always) continue;
        sharetext(share, sizeof share, k.n, m.total);
        if (at < SUMMARYLEN)
            at += (uint32_t)rt_snprintf(lines[0] + at, SUMMARYLEN - at, "%s %lu %s%s (%s)", &k == classes ? "" : ",",
                                        (unsigned long)k.n, k.what, k.after, share);
    }
    sharetext(share, sizeof share, m.cross, m.total);
    if (at < SUMMARYLEN)
        rt_snprintf(lines[0] + at, SUMMARYLEN - at, "; %lu of the used cross-linked (%s)", (unsigned long)m.cross, share);
    sharetext(share, sizeof share, m.fragmented, m.files);
    if (!m.files) rt_snprintf(lines[1], SUMMARYLEN, "no files");
    else rt_snprintf(lines[1], SUMMARYLEN, "%lu file%s, %lu of them in more than one run (%s)", (unsigned long)m.files,
                     m.files == 1 ? "" : "s", (unsigned long)m.fragmented, share);
}

void groupline(const mapgroup &g, const mapcounts &m, char *buf, uint32_t size)
{
    char label[SV_PATHMAX + 20], share[12];
    grouplabel(g, label, sizeof label);
    sharetext(share, sizeof share, g.clusters, m.owned);
    rt_snprintf(buf, size, "%s: %lu cluster%s (%s)", label, (unsigned long)g.clusters, g.clusters == 1 ? "" : "s", share);
}

void tiedline(uint32_t more, uint32_t clusters, char *buf, uint32_t size)
{
    rt_snprintf(buf, size, "... and %lu more file%s of %lu cluster%s", (unsigned long)more, more == 1 ? "" : "s",
                (unsigned long)clusters, clusters == 1 ? "" : "s");
}

void fileline(uint32_t rec, char *buf, uint32_t size)
{
    const survrec &r = sv.recs[rec];
    uint32_t n = (uint32_t)rt_snprintf(buf, size, "%s: %lu cluster%s", svpath(rec), (unsigned long)r.owned,
                                       r.owned == 1 ? "" : "s");
    if (r.runs > 1 && n < size) rt_snprintf(buf + n, size - n, " in %lu runs", (unsigned long)r.runs);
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
    if (!mapgroups()) {
        outmsg("not enough memory for the map");
        return RPT_FAILED;
    }
    int failed = r->mapfile && mapsvg(r->mapfile) != RPT_NOTHING;
    if (r->maptext && !failed) maptext();
    mapgroupsfree();
    if (failed) return RPT_FAILED;
    // Something found: damage the survey met, as --check would list it.
    bool damage = sv.nfinds || sv.ncross;
    for (uint32_t c = 2; c <= sv.last && !damage; c++) damage = (sv.flags[c] & CF_DIFFERS) != 0;
    return damage ? RPT_FOUND : RPT_NOTHING;
}
