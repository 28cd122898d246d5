// The parts of the tree that the map colours apart: the first level that divides the
// used clusters. That is the root's subdirectories and its own files, unless one
// subdirectory holds most of the clusters (a drive that is one big \DATA), which is then
// divided by its own subdirectories and files in turn; so the divided directories form
// one path down from the root, and every other part keeps its whole subtree.
#include "report/map.h"
#include "report/survey.h"
#include "diag/alloc.h"
#include <cstring>

mapparts mp;

namespace {

// A part holding more than this many eighths of the used clusters is divided, when it
// has a subdirectory with clusters to divide it by: a drive that is one big directory.
enum { MOSTEIGHTHS = 7 };

uint32_t path[SV_MAXDEPTH + 1];
int npath;

int divided(uint32_t rec)
{
    for (int k = 0; k < npath; k++)
        if (path[k] == rec) return 1;
    return 0;
}

// The subdirectory of x with the most clusters under it (0: none holds any), and whether
// a subdirectory of that one holds any.
uint32_t largestsub(uint32_t x, const uint32_t *tot, int *divisible)
{
    uint32_t big = 0;
    for (uint32_t r = 1; r < sv.nrecs; r++)
        if (sv.recs[r].parent == x && sv.recs[r].isdir && tot[r] > (big ? tot[big] : 0)) big = r;
    *divisible = 0;
    for (uint32_t r = big + 1; big && r < sv.nrecs && !*divisible; r++)
        *divisible = sv.recs[r].parent == big && sv.recs[r].isdir && tot[r] > 0;
    return big;
}

}  // namespace

void mapgroupsfree()
{
    if (mp.group) hugefree(mp.group);
    if (mp.shade) hugefree(mp.shade);
    memset(&mp, 0, sizeof mp);
    npath = 0;
}

int mapgroups()
{
    mapgroupsfree();
    uint32_t n = sv.nrecs ? sv.nrecs : 1;
    uint32_t *tot = (uint32_t *)hugealloc(n, 4);    // clusters under a record, then in a part
    uint32_t *part = (uint32_t *)hugealloc(n, 4);   // the part of a record, by its key
    mp.group = (uint8_t *)hugealloc(n, 1);
    mp.shade = (uint8_t *)hugealloc(n, 1);
    if (!tot || !part || !mp.group || !mp.shade) {
        if (tot) hugefree(tot);
        if (part) hugefree(part);
        mapgroupsfree();
        return 0;
    }
    // Children come after their parents, so one pass from the end sums every subtree.
    for (uint32_t r = n - 1; r >= 1 && r < sv.nrecs; r--) {
        tot[r] += sv.recs[r].owned;
        uint32_t p = sv.recs[r].parent;
        if (p < r) tot[p] += tot[r];
    }
    tot[0] += sv.recs[0].owned;     // the root's own clusters (a FAT32 root's chain)
    uint64_t used = tot[0];
    path[npath++] = 0;
    while (npath < SV_MAXDEPTH + 1) {
        int divisible;
        uint32_t big = largestsub(path[npath - 1], tot, &divisible);
        if (!big || !divisible || (uint64_t)tot[big] * 8 <= used * MOSTEIGHTHS) break;
        path[npath++] = big;
    }
    // A part is keyed by its directory's record: a divided directory stands for its own
    // files, any other for its whole subtree; the two never meet.
    for (uint32_t r = 1; r < sv.nrecs; r++) {
        uint32_t p = sv.recs[r].parent < r ? sv.recs[r].parent : 0;
        part[r] = divided(p) ? (sv.recs[r].isdir ? r : p) : part[p];
    }
    memset(tot, 0, (size_t)n * 4);
    for (uint32_t r = 0; r < sv.nrecs; r++) tot[part[r]] += sv.recs[r].owned;
    // The largest parts, the first met first among equals.
    for (uint32_t k = 0; k < n; k++) {
        if (!tot[k]) continue;
        uint32_t have = mp.ngroups;
        if (have == MAXGROUPS && tot[k] <= mp.groups[have - 1].clusters) {
            mp.others++;
            mp.otherclusters += tot[k];
            continue;
        }
        if (have == MAXGROUPS) {
            mp.others++;
            mp.otherclusters += mp.groups[have - 1].clusters;
        }
        uint32_t at = have < MAXGROUPS ? mp.ngroups++ : MAXGROUPS - 1;
        while (at > 0 && mp.groups[at - 1].clusters < tot[k]) {
            mp.groups[at] = mp.groups[at - 1];
            at--;
        }
        mp.groups[at] = {k, divided(k), tot[k], 0};
    }
    for (uint32_t r = 0; r < n; r++) {
        mp.group[r] = NOGROUP;
        for (uint32_t i = 0; i < mp.ngroups; i++)
            if (mp.groups[i].rec == part[r]) mp.group[r] = (uint8_t)i;
        if (mp.group[r] != NOGROUP && r < sv.nrecs && !sv.recs[r].isdir && sv.recs[r].owned) mp.groups[mp.group[r]].files++;
    }
    // Shades in the order of the disk: each file met takes its part's next shade, so
    // files side by side differ.
    uint8_t next[MAXGROUPS + 1] = {};
    memset(mp.shade, 0xFF, n);
    for (uint32_t c = 2; c <= sv.last; c++) {
        uint32_t r = sv.owner[c];
        if (!r || r >= sv.nrecs || mp.shade[r] != 0xFF) continue;
        uint32_t g = mp.group[r] < MAXGROUPS ? mp.group[r] : (uint32_t)MAXGROUPS;
        mp.shade[r] = next[g];
        next[g] = (uint8_t)((next[g] + 1) % NSHADES);
    }
    for (uint32_t r = 0; r < n; r++)
        if (mp.shade[r] == 0xFF) mp.shade[r] = 0;
    hugefree(tot);
    hugefree(part);
    return 1;
}

int partof(uint32_t key)
{
    key = ownerrec(key);
    return key < sv.nrecs && mp.group ? mp.group[key] : (int)NOGROUP;
}

int shadeof(uint32_t key)
{
    key = ownerrec(key);
    return key < sv.nrecs && mp.shade ? mp.shade[key] % NSHADES : 0;
}

void grouplabel(const mapgroup &g, char *buf, uint32_t size)
{
    const char *p = svpath(g.rec);
    uint32_t n = 0;
    while (p[n] && n + 1 < size) {
        buf[n] = p[n];
        n++;
    }
    buf[n] = 0;
    const char *own = g.files ? " (its own files)" : " (the directory itself)";
    if (g.own && n + strlen(own) < size) strcpy(buf + n, own);
}
