// The boot-record decoder: one ordered list of checks, each with its reason.
#include "platform/fatfs/bootrec.h"

#include "platform/media/endian.h"

namespace {

bool pow2(uint32_t x) { return x && !(x & (x - 1)); }

// First sector past the root directory, from the fields (64 bits: nothing wraps).
uint64_t dataarea(const bootrec &r) {
    uint64_t rootsecs = ((uint64_t)r.rootents * 32 + r.secsize - 1) / r.secsize;
    return r.res + (uint64_t)r.nfats * r.fatsecs + rootsecs;
}

struct check {
    int fault;
    bool (*bad)(const bootrec &r);     // runs only when every check before it passed
    const char *why;
};

// fault           the test                                       the reason
const check checks[] = {
    {BOOT_SECSIZE, [](const bootrec &r) { return !pow2(r.secsize) || r.secsize < 512 || r.secsize > 4096; },
     "bytes per sector is not 512, 1024, 2048 or 4096"},
    {BOOT_CLUSTER, [](const bootrec &r) { return !pow2(r.spc) || r.spc > 128; },
     "sectors per cluster is not a power of two up to 128"},
    {BOOT_RESERVED, [](const bootrec &r) { return r.res == 0; },
     "no reserved sector: the first FAT would overwrite the boot record"},
    {BOOT_NOFAT, [](const bootrec &r) { return r.nfats == 0; },
     "the number of FATs is 0"},
    {BOOT_FATSIZE, [](const bootrec &r) { return r.fatsecs == 0; },
     "sectors per FAT is 0 (not a FAT12 or FAT16 file system)"},
    {BOOT_NOSECTORS, [](const bootrec &r) { return r.nsectors == 0; },
     "the total number of sectors is 0"},
    {BOOT_NODATA, [](const bootrec &r) { return dataarea(r) + r.spc > r.nsectors; },
     "the FATs and the root directory leave no room for a cluster"},
    {BOOT_TRACK, [](const bootrec &r) { return r.spt == 0; },
     "sectors per track is 0"},
    {BOOT_HEADS, [](const bootrec &r) { return r.heads == 0; },
     "the number of heads is 0"},
};

}  // namespace

void boot_decode(const uint8_t *b, bootrec *r) {
    *r = bootrec{};
    r->secsize = get16(b + BPB_SECSIZE);
    r->spc = b[BPB_SPC];
    r->res = get16(b + BPB_RESERVED);
    r->nfats = b[BPB_NFATS];
    r->rootents = get16(b + BPB_ROOTENTS);
    r->nsectors = get16(b + BPB_TOTAL16) ? get16(b + BPB_TOTAL16) : get32(b + BPB_TOTAL32);
    r->media = b[BPB_MEDIA];
    r->fatsecs = get16(b + BPB_FATSECS);
    r->spt = get16(b + BPB_SPT);
    r->heads = get16(b + BPB_HEADS);
    r->hidden = get32(b + BPB_HIDDEN);
    // A layout check runs only while the ones before it passed (it relies on them); the
    // geometry is checked whatever the layout is.
    for (const check &c : checks) {
        int &slot = c.fault <= BOOT_NODATA ? r->layout : r->geometry;
        if (slot == BOOT_OK && c.bad(*r)) slot = c.fault;
    }
    if (r->layout != BOOT_OK) return;
    r->rootsecs = (uint32_t)(((uint64_t)r->rootents * 32 + r->secsize - 1) / r->secsize);
    r->rootsec = r->res + (uint32_t)r->nfats * r->fatsecs;
    r->datasec = r->rootsec + r->rootsecs;
    r->clusters = (r->nsectors - r->datasec) / r->spc;
    r->fatbits = r->clusters < 4085 ? 12 : 16;
    uint64_t entries = (uint64_t)r->fatsecs * r->secsize * 8 / (uint32_t)r->fatbits;
    uint64_t usable = r->clusters;
    if (usable + 2 > entries) usable = entries > 2 ? entries - 2 : 0;
    if (usable > 65524) usable = 65524;            // 0xFFF6 and up are marks, not clusters
    r->maxclust = (uint32_t)usable + 1;
}

const char *boot_why(int fault) {
    for (const check &c : checks)
        if (c.fault == fault) return c.why;
    return "usable";
}
