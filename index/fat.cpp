// FAT access: the value encoding shared by both readers, and the free-cluster count.
#include "index/fat.h"
#include "index/fileindex.h"
#include "config/settings.h"
#include "diskio/diskinfo.h"
#include "diskio/errors.h"
#include "platform/dos.h"

int fatentry(uint32_t n, uint16_t v, void *read)
{
    fatread &r = *(fatread *)read;
    uint16_t bad = (uint16_t)(r.eoc - 1);
    int16_t e;
    if (v >= r.eoc || v == 1) {
        // 1 is reserved and names no cluster: as a link it can only end the chain.
        e = -1;
        r.chains++;
    } else if (v == bad) {
        e = -2;
    } else {
        e = (int16_t)v;
    }
    clustmap[n] = e;
    if (v > r.m && v < bad) {
        seterr(nullptr, "files", ERR_BADCLUST, r.name);
        errdetail("entry: %d value: %x", (int)n, (unsigned)v);
        return -1;
    }
    return 0;
}

int fatstop(uint32_t, int, void *)
{
    return 0;
}

uint16_t freeclusters()
{
    // Without a map (files switched on after logging) only DOS can tell.
    if (!setval("files") || !clustmap) {
        uint16_t avail = 0, bps = 0, total = 0;
        if (dos_freespace(diskinfo.drive, &avail, &bps, &total) == 0xFFFF)
            return 0;
        return avail;
    }
    uint16_t n = 0;
    for (uint32_t c = 2; c <= diskinfo.maxclust; c++)
        if (clustmap[c] == 0)
            n++;
    return n;
}
