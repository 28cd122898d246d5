// The 12-bit FAT reader, through diskio like all FAT access. 12-bit entries straddle
// sector boundaries, so the first FAT is read whole into one buffer and decoded there.
#include "index/fat.h"
#include "index/fileindex.h"
#include "diag/alloc.h"
#include "diskio/diskinfo.h"
#include "diskio/diskio.h"
#include "diskio/errors.h"

namespace {

enum { FAT12_EOC = 0xFF8 };

}  // namespace

int getfat12(uint16_t fatsecs, uint16_t m)
{
    uint16_t secsize = diskinfo.secsize;
    // Only the bytes that hold entries 0..m are needed, and the decoder reads a whole
    // word at the last one. A FAT that is shorter than that (a damaged boot record)
    // leaves the missing entries free; one that is longer is not read beyond them. So
    // neither a huge sectors-per-FAT value nor a tiny one can take the reads outside
    // the buffer.
    uint32_t need = 3u * ((uint32_t)m + 1) / 2 + 2;
    uint32_t secs = (need + secsize - 1) / secsize;
    if (secs > fatsecs)
        secs = fatsecs;
    uint32_t bytes = secs * secsize > need ? secs * secsize : need;
    uint8_t *buf = bytes <= 0xFFFF ? (uint8_t *)alloc(1, (uint16_t)bytes) : nullptr;
    if (!buf) {
        seterr(nullptr, "files", ERR_NOMEM, "getfat12");
        errdetail("%u", (unsigned)bytes);
        return -1;
    }
    for (uint32_t i = 0; i < secs; i++) {
        if (diskio(READ_SECTOR, (int32_t)(diskinfo.ressecs + i), buf + i * secsize) != 0) {
            freep(buf);
            return -1;
        }
    }
    int chains = 0;
    // Entry n: even n in the low 12 bits of the word at 3n/2, odd n in the high 12 bits
    // of the word at (3n-1)/2.   bytes: [AB] [CD] [EF] -> entry 2k = DAB, 2k+1 = EFC
    // An entry only partly inside the sectors read is left free.
    uint32_t got = secs * secsize;
    for (uint32_t n = 2; n <= m; n++) {
        uint32_t at = n & 1 ? (3 * n - 1) / 2 : 3 * n / 2;
        if (at + 1 >= got)
            break;
        uint16_t w = (uint16_t)(buf[at] | buf[at + 1] << 8);
        uint16_t v = n & 1 ? w >> 4 : w & 0x0FFF;
        if (fatstore((uint16_t)n, v, m, FAT12_EOC, &chains, "getfat12") != 0) {
            freep(buf);
            return -1;
        }
    }
    freep(buf);
    return chains;
}
