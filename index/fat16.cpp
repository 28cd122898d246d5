// The 16-bit FAT reader. Every entry lies within one sector, so one sector buffer does:
// its memory does not grow with the FAT.
#include "index/fat.h"
#include "index/fatcopy.h"
#include "diag/alloc.h"
#include "diskio/diskinfo.h"
#include "diskio/errors.h"

int getfat16(uint16_t fatsecs, uint16_t m)
{
    uint16_t secsize = diskinfo.secsize;
    fatread r{m, fateoc(16), 0, "getfat16"};
    // Reading ends with the entry of cluster m: the map has no room for more, and the
    // FAT sectors beyond it are not read. A FAT too short for m leaves the rest free.
    fatcopy f{16, diskinfo.ressecs, fatsecs, 2, m, nullptr, 1, fatstop, fatentry, &r};
    f.buf = (uint8_t *)alloc(1, secsize);
    if (!f.buf) {
        seterr(nullptr, "files", ERR_NOMEM, "getfat16");
        errdetail("%u", (unsigned)secsize);
        return -1;
    }
    int rc = fatload(f);
    freep(f.buf);
    return rc ? -1 : r.chains;
}
