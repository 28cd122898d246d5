// The FAT32 root's chain, followed through the first FAT.
#include "index/rootchain.h"
#include "diag/alloc.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"
#include "diskio/ondisk.h"

namespace {

// A longer root is damaged (a loop); its place is not worth the reads.
enum : uint32_t { MAXROOT = 0x10000 };

// The chain's links one FAT sector at a time, the last sector kept.
struct fatreader {
    uint8_t *buf;
    uint32_t held = 0xFFFFFFFF;
    // The link of cluster t, or 0 where the chain ends (a mark, a cluster off the data
    // area, a sector that cannot be read: the caller cannot tell, and need not).
    uint32_t next(uint32_t t)
    {
        uint32_t ss = diskinfo.secsize, at = t * 4;
        uint32_t s = diskinfo.ressecs + at / ss;
        if (at / ss >= diskinfo.fatsecs)
            return 0;
        if (s != held) {
            held = 0xFFFFFFFF;
            if (absreadext(0x25, diskinfo.drive - 1, s, buf) != -1)
                return 0;
            held = s;
        }
        uint32_t v = le32(buf + at % ss) & 0x0FFFFFFF;
        return v >= 2 && v <= diskinfo.maxclust ? v : 0;
    }
};

}  // namespace

int rootplace(uint32_t c, uint32_t *at, uint32_t *count)
{
    const drivemodel &d = diskinfo;
    uint32_t t = d.rootclust;
    if (d.fatbits != 32 || !d.extio || c < 2 || c > d.maxclust || t < 2 || t > d.maxclust)
        return 0;
    fatreader f;
    f.buf = (uint8_t *)alloc(1, d.secsize);
    if (!f.buf)
        return 0;
    uint32_t n = 0, place = 0;
    int found = 0;
    while (t && n < MAXROOT) {
        if (t == c && !found) {
            found = 1;
            place = n;
        }
        n++;
        t = f.next(t);
    }
    freep(f.buf);
    if (!found)
        return 0;
    *at = place;
    *count = n;
    return 1;
}
