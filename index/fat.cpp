// FAT access: the value encoding shared by both readers, and the free-cluster count.
#include "index/fat.h"
#include "index/fileindex.h"
#include "config/settings.h"
#include "diskio/diskinfo.h"
#include "diskio/errors.h"
#include "platform/dos.h"


int fatstore(uint16_t n, uint16_t v, uint16_t m, uint16_t eoc, int *chains, const char *name)
{
    uint16_t bad = (uint16_t)(eoc - 1);
    int16_t e;
    if (v >= eoc || v == 1) {
        // 1 is reserved and names no cluster: as a link it can only end the chain.
        e = -1;
        (*chains)++;
    } else if (v == bad) {
        e = -2;
    } else {
        e = (int16_t)v;
    }
    clustmap[n] = e;
    if (v > m && v < bad) {
        seterr(nullptr, "files", ERR_BADCLUST, name);
        errdetail("entry: %d value: %x", (int)n, (unsigned)v);
        return -1;
    }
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
