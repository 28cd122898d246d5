// The 12-bit FAT reader. 12-bit entries straddle sector boundaries, so the first FAT is
// read whole into one buffer and decoded there.
#include "index/fat.h"
#include "index/fatcopy.h"
#include "diag/alloc.h"
#include "diskio/diskinfo.h"
#include "diskio/errors.h"

int getfat12(uint16_t fatsecs, uint16_t m)
{
    uint16_t secsize = diskinfo.secsize;
    fatread r{m, fateoc(12), 0, "getfat12"};
    fatcopy f{12, diskinfo.ressecs, fatsecs, 2, m, nullptr, 0, fatstop, fatentry, &r};
    // Only the sectors that hold entries 0..m are read. A FAT that is shorter than that
    // (a damaged boot record) leaves the missing entries free; one that is longer is not
    // read beyond them. So neither a huge sectors-per-FAT value nor a tiny one can take
    // the reads outside the buffer.
    f.bufsecs = fatsectors(f);
    uint32_t need = fatneed(12, m);
    uint32_t bytes = f.bufsecs * secsize > need ? f.bufsecs * secsize : need;
    f.buf = bytes <= 0xFFFF ? (uint8_t *)alloc(1, (uint16_t)bytes) : nullptr;
    if (!f.buf) {
        seterr(nullptr, "files", ERR_NOMEM, "getfat12");
        errdetail("%u", (unsigned)bytes);
        return -1;
    }
    int rc = fatload(f);
    freep(f.buf);
    return rc ? -1 : r.chains;
}
