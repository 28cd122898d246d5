// The index's FAT readers over the FAT-copy reader, with the index's policy: the first
// unreadable sector or refused value ends the reading. And the free-cluster count.
#include "index/fat.h"
#include "index/fatcopy.h"
#include "index/fileindex.h"
#include "config/settings.h"
#include "diag/alloc.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"
#include "diskio/errors.h"
#include "diskio/ondisk.h"
#include "platform/dos.h"

namespace {

enum : uint32_t { FAT32EOC = 0x0FFFFFF8 };

struct fatread {
    uint32_t m;                 // the highest cluster
    uint32_t eoc;               // the first end-of-chain value; eoc - 1 is the bad mark
    int chains;
    const char *name;           // "getfat12", "getfat16" or "getfat32", for the error
};

// Stores the value v of cluster n in clustmap and counts chains. 0 to go on; -1 with
// "Bad Cluster No." pending for a value that points beyond the highest cluster.
int fatentry(uint32_t n, uint32_t v, void *read)
{
    fatread &r = *(fatread *)read;
    if (r.eoc == FAT32EOC)
        v &= 0x0FFFFFFF;        // the upper four bits are reserved
    uint32_t bad = r.eoc - 1;
    int32_t e;
    if (v >= r.eoc || v == 1) {
        // 1 is reserved and names no cluster: as a link it can only end the chain.
        e = MAP_END;
        r.chains++;
    } else if (v == bad) {
        e = MAP_BAD;
    } else {
        e = mapval(v);
    }
    // The map is allocated zeroed: FAT32's free clusters, most of a large drive, are not
    // stored, so that the pages of a free stretch are never touched.
    if (e != 0 || r.eoc != FAT32EOC)
        clustmap[n] = e;
    if (v > r.m && v < bad) {
        seterr(nullptr, "files", ERR_BADCLUST, r.name);
        errdetail("entry: %d value: %x", (int)n, (unsigned)v);
        return -1;
    }
    return 0;
}

// A sector that cannot be read: the reading stops, the diskio error pending.
int fatstop(uint32_t, int, void *)
{
    return 0;
}

// FAT 1 into clustmap from cluster 2 to m, through a buffer of one sector or, for
// 12-bit entries, of every sector read.
int readmap(int bits, uint32_t fatsecs, uint32_t m, const char *name)
{
    fatread r{m, fateoc(bits), 0, name};
    fatcopy f{bits, diskinfo.ressecs, fatsecs, 2, m, nullptr, 1, fatstop, fatentry, &r};
    uint32_t bytes = diskinfo.secsize;
    if (bits == 12) {
        // Only the sectors that hold entries 0..m are read. A FAT that is shorter than
        // that (a damaged boot record) leaves the missing entries free; one that is longer
        // is not read beyond them. So neither a huge sectors-per-FAT value nor a tiny one
        // can take the reads outside the buffer.
        f.bufsecs = fatsectors(f);
        uint32_t need = fatneed(12, m);
        bytes = f.bufsecs * bytes > need ? f.bufsecs * bytes : need;
    }
    f.buf = bytes <= 0xFFFF ? (uint8_t *)alloc(1, (uint16_t)bytes) : nullptr;
    if (!f.buf) {
        seterr(nullptr, "files", ERR_NOMEM, name);
        errdetail("%u", (unsigned)bytes);
        return -1;
    }
    int rc = fatload(f);
    freep(f.buf);
    return rc ? -1 : r.chains;
}

}  // namespace

int getfat12(uint16_t fatsecs, uint16_t m)
{
    return readmap(12, fatsecs, m, "getfat12");
}

int getfat16(uint16_t fatsecs, uint16_t m)
{
    return readmap(16, fatsecs, m, "getfat16");
}

// FAT32's entries are aligned words that never straddle a sector, so the FAT is read in
// runs of sectors, each decoded before the next is read.
int getfat32(uint32_t fatsecs, uint32_t m)
{
    enum : uint32_t { RUNBYTES = 32768 };
    uint32_t ss = diskinfo.secsize;
    uint64_t need = ((uint64_t)m + 1) * 4;
    uint32_t secs = (uint32_t)((need + ss - 1) / ss);
    if (secs > fatsecs)
        secs = fatsecs;         // a FAT too short for the clusters: the rest stay free
    uint16_t run = (uint16_t)(RUNBYTES / ss ? RUNBYTES / ss : 1);
    uint8_t *buf = (uint8_t *)alloc(1, (uint16_t)(run * ss));
    if (!buf) {
        seterr(nullptr, "files", ERR_NOMEM, "getfat32");
        errdetail("%u", (unsigned)(run * ss));
        return -1;
    }
    fatread r{m, FAT32EOC, 0, "getfat32"};
    int rc = 0;
    for (uint32_t s = 0; s < secs && rc == 0; s += run) {
        uint16_t k = (uint16_t)(secs - s < run ? secs - s : run);
        if (readrun(diskinfo.ressecs + s, k, buf) != 0) {
            rc = -1;
            break;
        }
        uint32_t first = s * (ss / 4), end = first + k * (ss / 4);
        for (uint32_t n = first < 2 ? 2 : first; n < end && n <= m; n++)
            if (fatentry(n, le32(buf + (n - first) * 4), &r)) {
                rc = -1;
                break;
            }
    }
    freep(buf);
    return rc ? -1 : r.chains;
}

uint32_t freeclusters()
{
    // Without a map (files switched on after logging) only DOS can tell.
    if (!setval("files") || !clustmap) {
        if (diskinfo.fatbits == 32) {
            // 36h clips a FAT32 drive's counts; 7303h has them whole.
            char root[4] = {(char)('A' + diskinfo.drive - 1), ':', '\\', 0};
            dosfreeext x{};
            return dos_freespace_ext(root, &x) == 0 ? x.avail : 0;
        }
        uint16_t avail = 0, bps = 0, total = 0;
        if (dos_freespace(diskinfo.drive, &avail, &bps, &total) == 0xFFFF)
            return 0;
        return avail;
    }
    uint32_t n = 0;
    for (uint32_t c = 2; c <= diskinfo.maxclust; c++)
        if (clustmap[c] == 0)
            n++;
    return diskinfo.fatbits == 32 ? n : (uint16_t)n;
}
