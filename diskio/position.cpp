// Sectors, clusters and track/head/sector of the logged drive.
#include "diskio/position.h"
#include "diskio/diskinfo.h"

uint32_t clustsector(uint32_t clust)
{
    uint32_t n = diskinfo.fatbits == 32 ? clust - 2 : (uint16_t)(clust - 2);
    return n * diskinfo.clustsecs + diskinfo.dirend + 1;
}

// Before the first logging clustsecs is 0: everything counts as system area.
uint32_t sectclust(uint32_t sec)
{
    if (sec <= diskinfo.dirend || diskinfo.clustsecs == 0)
        return 0;
    uint32_t c = (sec - (diskinfo.dirend + 1u)) / diskinfo.clustsecs + 2;
    return diskinfo.fatbits == 32 ? c : (uint16_t)c;
}

uint16_t clustoffset(uint32_t sec)
{
    if (sec <= diskinfo.dirend || diskinfo.clustsecs == 0)
        return 0;
    return (uint16_t)((sec - (diskinfo.dirend + 1u)) % diskinfo.clustsecs);
}

uint32_t chssector(uint16_t t, uint16_t r, uint16_t h)
{
    uint32_t ts = diskinfo.tracksecs;
    uint32_t a = (uint32_t)t * diskinfo.nheads * ts + (uint32_t)h * ts + (uint32_t)(r - 1)
                 - diskinfo.hidden;
    int32_t s = (int32_t)a;
    if (s < 0)
        return 0;
    if ((uint32_t)s >= diskinfo.nsectors)
        return diskinfo.nsectors ? diskinfo.nsectors - 1 : 0;
    return (uint32_t)s;
}

uint32_t nextclust(int dir)
{
    uint32_t s = sector;
    uint32_t t = dir > 0 ? s + diskinfo.clustsecs : s - diskinfo.clustsecs;
    t -= clustoffset(s);
    if (t <= diskinfo.dirend || t >= diskinfo.nsectors)
        return dir > 0 ? diskinfo.dirend + 1u : clustsector(diskinfo.maxclust);
    return t;
}

// The place last computed: a drive-wide scan moves one sector at a time, and the next
// place is then the last one stepped on, without the divisions (a scan's cost per sector
// is a few of them). Keyed on the geometry too, so it is never stale.
static struct {
    int valid;
    uint32_t a, percyl, cyl, h, r;      // r: sector within the track from 0
    uint16_t tracksecs;
} lastplace;

void physpos(uint32_t sec)
{
    uint32_t a = sec + diskinfo.hidden;
    uint32_t ts = diskinfo.tracksecs, percyl = ts * diskinfo.nheads;
    if (percyl == 0) {
        track = head = 0;
        tracksec = 1;
        lastplace.valid = 0;
        return;
    }
    uint32_t cyl, h, r;
    if (lastplace.valid && a == lastplace.a + 1 && a != 0 && percyl == lastplace.percyl &&
        ts == lastplace.tracksecs) {
        cyl = lastplace.cyl;
        h = lastplace.h;
        r = lastplace.r + 1;
        if (r == ts) {
            r = 0;
            if (++h == diskinfo.nheads) {
                h = 0;
                cyl++;
            }
        }
    } else {
        cyl = a / percyl;
        uint32_t within = a - cyl * percyl;
        h = within / ts;
        r = within - h * ts;
    }
    lastplace = {1, a, percyl, cyl, h, r, (uint16_t)ts};
    track = (uint16_t)cyl;
    head = (uint16_t)h;
    tracksec = (uint16_t)(r + 1);
}
