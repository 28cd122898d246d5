// The boot-record decoder: one ordered list of checks, each with its reason.
#include "platform/fatfs/bootrec.h"

#include "platform/media/endian.h"

namespace {

bool pow2(uint32_t x) { return x && !(x & (x - 1)); }

// Sectors of the root directory: FAT32 has none, its root is a chain of clusters.
uint64_t rootsecsof(const bootrec &r) {
    return r.fat32 ? 0 : ((uint64_t)r.rootents * 32 + r.secsize - 1) / r.secsize;
}

// First sector past the root directory, from the fields (64 bits: nothing wraps).
uint64_t dataarea(const bootrec &r) { return r.res + (uint64_t)r.nfats * r.fatsecs + rootsecsof(r); }

uint64_t clustersof(const bootrec &r) { return (r.nsectors - dataarea(r)) / r.spc; }

// A sector number of the reserved area that FAT32 uses for a record: 0 and FFFFh are none.
bool noneat(uint16_t s) { return s == 0 || s == 0xFFFF; }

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
     "sectors per FAT is 0 (not a FAT12, FAT16 or FAT32 file system)"},
    {BOOT_NOSECTORS, [](const bootrec &r) { return r.nsectors == 0; },
     "the total number of sectors is 0"},
    {BOOT_NODATA, [](const bootrec &r) { return dataarea(r) + r.spc > r.nsectors; },
     "the FATs and the root directory leave no room for a cluster"},
    {BOOT_ROOTCLUS, [](const bootrec &r) { return r.fat32 && (r.rootclus < 2 || r.rootclus - 2 >= clustersof(r)); },
     "the root directory's first cluster is off the data area"},
    {BOOT_TRACK, [](const bootrec &r) { return r.spt == 0; },
     "sectors per track is 0"},
    {BOOT_HEADS, [](const bootrec &r) { return r.heads == 0; },
     "the number of heads is 0"},
    {BOOT_FSINFO, [](const bootrec &r) { return r.fat32 && !noneat(r.fsinfo) && r.fsinfo >= r.res; },
     "the FSInfo sector is not in the reserved area"},
    {BOOT_BKBOOT, [](const bootrec &r) {
         return r.fat32 && !noneat(r.bkboot) && (r.bkboot >= r.res || r.bkboot == r.fsinfo);
     },
     "the backup boot sector is not in the reserved area or is the FSInfo sector"},
    {BOOT_FEWCLUST, [](const bootrec &r) { return r.fat32 && clustersof(r) < 65525; },
     "a FAT32 file system has fewer than 65525 clusters (read as FAT16 elsewhere)"},
};

// Which result a check's failure goes to.
int &slotof(bootrec &r, int fault) {
    return fault <= BOOT_ROOTCLUS ? r.layout : fault <= BOOT_HEADS ? r.geometry : r.records;
}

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
    // FAT32 has no root directory entries; a FAT16 whose FAT size was lost keeps its
    // count, and its extended fields where FAT32's FAT size would be are not one.
    if (r->fatsecs == 0 && r->rootents == 0 && get32(b + BPB_FATSECS32) != 0) {
        r->fat32 = 1;
        r->fatsecs = get32(b + BPB_FATSECS32);
        r->extflags = get16(b + BPB_EXTFLAGS);
        r->fsver = get16(b + BPB_FSVER);
        r->rootclus = get32(b + BPB_ROOTCLUS);
        r->fsinfo = get16(b + BPB_FSINFO);
        r->bkboot = get16(b + BPB_BKBOOT);
    }
    // A layout check runs only while the ones before it passed (it relies on them); the
    // geometry is checked whatever the layout is; FAT32's records once the layout holds.
    for (const check &c : checks) {
        int &slot = slotof(*r, c.fault);
        if (&slot == &r->records && r->layout != BOOT_OK) break;
        if (slot == BOOT_OK && c.bad(*r)) slot = c.fault;
    }
    if (r->layout != BOOT_OK) return;
    r->rootsecs = (uint32_t)rootsecsof(*r);
    r->rootsec = r->res + r->nfats * r->fatsecs;   // FAT32: where a root would begin
    r->datasec = r->rootsec + r->rootsecs;
    r->clusters = (uint32_t)clustersof(*r);
    r->fatbits = r->fat32 ? 32 : r->clusters < 4085 ? 12 : 16;
    uint64_t entries = (uint64_t)r->fatsecs * r->secsize * 8 / (uint32_t)r->fatbits;
    uint64_t usable = r->clusters;
    if (usable + 2 > entries) usable = entries > 2 ? entries - 2 : 0;
    // From 0xFFF6 (FAT32: 0x0FFFFFF6) up the values are marks, not clusters.
    uint64_t most = r->fat32 ? 0x0FFFFFF4 : 65524;
    if (usable > most) usable = most;
    r->maxclust = (uint32_t)usable + 1;
}

const char *boot_why(int fault) {
    for (const check &c : checks)
        if (c.fault == fault) return c.why;
    return "usable";
}
