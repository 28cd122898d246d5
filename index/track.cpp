// File tracking: the tracked file's cluster list, its offsets, and the cluster maps.
#include "index/track.h"
#include "index/fileindex.h"
#include "console/console.h"
#include "diag/alloc.h"
#include "diskio/diskinfo.h"
#include "diskio/position.h"
#include "index/filesize.h"

int tracking = 0;
uint32_t *tracklist = nullptr;
uint32_t trackslots = 0;
uint32_t trackcount = 0;

void trackreset()
{
    tracking = 0;
    tracklist = nullptr;
    trackslots = trackcount = 0;
}

int trackfile(const char *path, int32_t owner)
{
    if (tracking) {
        if (tracklist)
            hugefree(tracklist);
        trackreset();
        return 0;
    }
    int32_t size = filesize(path);
    if (size < 0)
        return 0;
    // A file cannot own more clusters than the drive has; a size that says otherwise
    // (a damaged entry) is not allowed to wrap the count around to a tiny one.
    uint32_t slots = (uint32_t)size / diskinfo.clustbytes + 1;
    if (slots > diskinfo.maxclust)
        slots = diskinfo.maxclust ? diskinfo.maxclust : 1;
    uint32_t *list = (uint32_t *)hugealloc(slots, 4);
    if (!list)
        return -1;
    tracklist = list;
    trackslots = diskinfo.fatbits == 32 ? slots : (uint16_t)slots;
    trackcount = clustmap ? collectclusters(clustmap, list, diskinfo.maxclust, trackslots, owner)
                          : 0;
    tracking = 1;
    return 1;
}

uint32_t collectclusters(const int32_t *map, uint32_t *list, uint32_t h, uint32_t k, int32_t v)
{
    uint32_t n = 0;
    for (uint32_t c = 2; c <= h && n < k; c++)
        if (map[c] == v)
            list[n++] = c;
    return n;
}

uint32_t trackoffset()
{
    uint32_t c = sectclust(sector);
    uint32_t i = trackslots;
    // The list is ascending: the first slot that holds c by halving.
    uint32_t lo = 0, hi = trackcount;
    while (lo < hi) {
        uint32_t mid = (lo + hi) / 2;
        if (tracklist[mid] < c)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (tracklist && lo < trackcount && tracklist[lo] == c)
        i = lo;
    return (i * diskinfo.clustsecs + clustoffset(sector)) * (uint32_t)diskinfo.secsize;
}

static void putrunend(uint32_t c, int radix)
{
    cprint(radix == 10 ? "%u" : "%x", (unsigned)c);
}

int mapclusters(const int32_t *map, uint32_t h, int32_t v, int radix)
{
    int any = 0;
    for (uint32_t c = 2; c <= h; c++) {
        if (map[c] != v)
            continue;
        uint32_t a = c;
        while (c + 1 <= h && map[c + 1] == v)
            c++;
        any = 1;
        putrunend(a, radix);
        if (c == a + 1) {
            cputc(' ');
        } else if (c > a + 1) {
            cputc('-');
        }
        if (c != a)
            putrunend(c, radix);
        cputc(' ');
    }
    return any;
}
