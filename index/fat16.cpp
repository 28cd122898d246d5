// The 16-bit FAT reader, through diskio like all FAT access. Every entry lies within one
// sector, so one sector buffer does: its memory does not grow with the FAT.
#include "index/fat.h"
#include "index/fileindex.h"
#include "diag/alloc.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"
#include "diskio/errors.h"

namespace {

enum { FAT16_EOC = 0xFFF8 };

}  // namespace

int getfat16(uint16_t fatsecs, uint16_t m)
{
    uint16_t secsize = diskinfo.secsize;
    uint8_t *buf = (uint8_t *)alloc(1, secsize);
    if (!buf) {
        seterr(nullptr, "files", ERR_NOMEM, "getfat16");
        errdetail("%u", (unsigned)secsize);
        return -1;
    }
    int chains = 0;
    uint32_t n = 2;
    // Reading ends with the entry of cluster m: the map has no room for more, and the
    // FAT sectors beyond it are not read. A FAT too short for m leaves the rest free.
    for (uint32_t i = 0; i < fatsecs && n <= m; i++) {
        if (diskio(READ_SECTOR, (int32_t)(diskinfo.ressecs + i), buf) != 0) {
            freep(buf);
            return -1;
        }
        for (uint32_t at = i == 0 ? 4 : 0; at + 1 < secsize && n <= m; at += 2, n++) {
            uint16_t v = (uint16_t)(buf[at] | buf[at + 1] << 8);
            if (fatstore((uint16_t)n, v, m, FAT16_EOC, &chains, "getfat16") != 0) {
                freep(buf);
                return -1;
            }
        }
    }
    freep(buf);
    return chains;
}
