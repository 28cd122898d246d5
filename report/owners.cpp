// --owners: for each sector asked for, its region, cluster, place in the cluster and the
// owner of that cluster, in the order the list gives them.
#include "report/out.h"
#include "report/report.h"
#include "report/survey.h"
#include "diskio/diskinfo.h"
#include "platform/dos.h"

static const char *const cols[] = {"sector", "region", "cluster", "offset", "owner", "short"};

static void sectorrow(uint32_t s)
{
    char region[12];
    outnum(s);
    if (onpartition()) outnum(diskorigin() + (uint64_t)s * diskinfo.secsize);
    outtext(regionof(s, region));
    uint32_t c = svsectclust(s);
    if (c) {
        outnum(c);
        outnum((s - sv.datasec) % sv.clustsecs);
        outtextu(ownertext(c));
        outtext(ownershort(c));
    } else {
        outnone();
        outnone();
        // The root directory's sectors are its own; the rest of the system area has none.
        const char *o = s >= sv.rootsec && s < sv.datasec ? "\\" : "-";
        outtext(o);
        outtext(o);
    }
    outend();
}

static void beyond(uint64_t a, uint64_t b, uint64_t n)
{
    outmsg("sectors %llu-%llu lie beyond the drive's %llu sectors", (unsigned long long)a, (unsigned long long)b,
           (unsigned long long)n);
}

// Every sector a list of sectors asks for lies past the drive's end: the list is for
// another drive, a mistake of the command line.
static bool allbeyond(const dosreport *r, uint64_t n)
{
    if (r->inbytes || !r->nranges) return false;
    for (uint32_t i = 0; i < r->nranges; i++)
        if (r->ranges[i].first < n) return false;
    for (uint32_t i = 0; i < r->nranges; i++)
        beyond(r->ranges[i].first, r->ranges[i].last, n);
    return true;
}

int ownersreport(const dosreport *r)
{
    uint64_t n = sv.nsectors < rptsectors ? sv.nsectors : rptsectors, ss = diskinfo.secsize;
    if (allbeyond(r, n)) return RPT_BADLIST;
    reportstart(cols, 6, 0, r->json);
    uint64_t total = 0, done = 0;
    for (uint32_t i = 0; i < r->nranges; i++) total += r->ranges[i].last - r->ranges[i].first + 1;
    if (r->inbytes) total = total / ss + r->nranges;
    // A map's byte areas become the sectors they touch, each sector once even where two
    // areas share it; areas before the drive's first byte are not on it.
    uint64_t nextfree = 0;
    for (uint32_t i = 0; i < r->nranges && !outfailed(); i++) {
        uint64_t a = r->ranges[i].first, b = r->ranges[i].last;
        if (r->inbytes) {
            if (b < r->origin) continue;
            a = a < r->origin ? 0 : (a - r->origin) / ss;
            b = (b - r->origin) / ss;
            if (b < nextfree) continue;
            if (a < nextfree) a = nextfree;
            nextfree = b + 1;
        }
        if (b >= n) {
            beyond(a >= n ? a : n, b, n);
            if (a >= n) continue;
            b = n - 1;
        }
        for (uint64_t s = a; s <= b && !outfailed(); s++) {
            sectorrow((uint32_t)s);
            if (!(++done & 0xFFF)) progress("owners", done, total);
        }
    }
    return outrecords() ? RPT_FOUND : RPT_NOTHING;
}
