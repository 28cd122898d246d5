// What is left of deleted entries: the clusters their data most likely still holds, by
// the rule the old undelete tools used (the start cluster, then the next free clusters,
// skipping those taken, as many as the size needs), and the paths that name records.
#include "report/gone.h"
#include "report/survey.h"
#include "diag/alloc.h"
#include "diskio/errors.h"
#include "diskio/diskinfo.h"
#include "diskio/ondisk.h"
#include "platform/rtl.h"
#include <cstring>

static const char *const statenames[] = {"allocated", "recoverable", "partly", "overwritten"};

// A skipped cluster was taken since the entry was deleted when what holds it now was
// written later (or is no file at all); one written before is a file the deleted one's
// data ran around, as a fragmented file's does.
static int takensince(uint32_t c, const survrec &r)
{
    uint32_t o = sv.owner[c];
    if (!o || (sv.flags[c] & CF_CROSS)) return 1;
    const survrec &f = sv.recs[ownerrec(o)];
    uint32_t when = (uint32_t)f.date << 16 | f.time, mine = (uint32_t)r.date << 16 | r.time;
    return when > mine;
}

int gonewalk(uint32_t rec, void (*each)(uint32_t c, void *ctx), void *ctx)
{
    const survrec &r = sv.recs[rec];
    if (!r.deleted) return ST_ALLOCATED;
    uint32_t need = gonecount(rec);
    if (!need) return ST_RECOVERABLE;
    if (r.start < 2 || r.start > sv.last || fatkind(sv.fat[0][r.start]) != V_FREE) return ST_OVERWRITTEN;
    uint32_t got = 0;
    int since = 0;
    for (uint32_t c = r.start; got < need && c <= sv.last; c++) {
        if (fatkind(sv.fat[0][c]) == V_FREE) {
            got++;
            if (each) each(c, ctx);
        } else if (!since) {
            since = takensince(c, r);
        }
    }
    return got < need || since ? ST_PARTLY : ST_RECOVERABLE;
}

int recstate(uint32_t rec) { return gonewalk(rec, nullptr, nullptr); }

// Of two deleted records that claim a cluster, the one whose entry lies first on the
// disk (the root's before a subdirectory's), as the tools that number entries by their
// place name it.
static void claim(uint32_t c, void *rec)
{
    uint32_t r = *(uint32_t *)rec, o = sv.gone[c];
    uint64_t at = (uint64_t)sv.recs[r].entrysec << 16 | sv.recs[r].entryoff;
    if (!o || at < ((uint64_t)sv.recs[o].entrysec << 16 | sv.recs[o].entryoff)) sv.gone[c] = r;
}

int goneowners()
{
    if (sv.gone) return 1;
    if (!(sv.gone = (uint32_t *)hugealloc((uint32_t)sv.last + 1, 4))) return 0;
    for (uint32_t r = 1; r < sv.nrecs; r++)
        if (sv.recs[r].deleted) gonewalk(r, claim, &r);
    return 1;
}

uint32_t gonecount(uint32_t rec)
{
    const survrec &r = sv.recs[rec];
    if (r.start == 0) return 0;
    if (r.isdir) return 1;
    uint32_t cb = sv.clustsecs * diskinfo.secsize;
    return (uint32_t)(((uint64_t)r.size + cb - 1) / cb);
}

const char *statename(int state) { return statenames[state]; }

int recunder(uint32_t rec, uint32_t top)
{
    if (top == 0) return 1;
    for (uint32_t n = sv.recs[rec].parent, steps = 0; steps <= SV_MAXDEPTH + 1; steps++) {
        if (n == top) return 1;
        if (n == 0 || sv.recs[n].parent >= n) return 0;
        n = sv.recs[n].parent;
    }
    return 0;
}

void dostimetext(uint16_t date, uint16_t time, char *buf, size_t size)
{
    rt_snprintf(buf, size, "%04u-%02u-%02u %02u:%02u:%02u", 1980 + partof(date, dateparts[DATE_YEAR]),
                partof(date, dateparts[DATE_MONTH]), partof(date, dateparts[DATE_DAY]),
                partof(time, timeparts[TIME_HOUR]), partof(time, timeparts[TIME_MIN]),
                2 * partof(time, timeparts[TIME_SEC2]));
}


// ASCII letters of either case alike; the rest byte for byte.
static int samename(const char *a, size_t n, const char *b)
{
    size_t i = 0;
    for (; i < n && b[i]; i++) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = (char)(x - 32);
        if (y >= 'a' && y <= 'z') y = (char)(y - 32);
        if (x != y) return 0;
    }
    return i == n && !b[i];
}

int pathrec(const char *path, uint32_t *rec, int dirsonly)
{
    uint32_t at = 0;
    const char *p = path;
    for (;;) {
        while (*p == '\\' || *p == '/') p++;
        if (!*p) break;
        size_t n = 0;
        while (p[n] && p[n] != '\\' && p[n] != '/') n++;
        uint32_t next = 0;
        // The first record that holds the name: a live one before a deleted one.
        for (int pass = 0; pass < 2 && !next; pass++)
            for (uint32_t k = at + 1; k < sv.nrecs && !next; k++) {
                const survrec &r = sv.recs[k];
                if (r.parent != at || r.deleted != (pass == 1)) continue;
                if (samename(p, n, r.name) || (r.lname && samename(p, n, sv.names + r.lname))) next = k;
            }
        if (!next) return 0;
        at = next;
        p += n;
    }
    if (dirsonly && at && !sv.recs[at].isdir) return 0;
    *rec = at;
    return 1;
}
