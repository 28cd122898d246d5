// The drive check: the boot record's rules (bootrules.cpp) and the survey's findings
// (check.cpp), as records of the columns below.
#pragma once
#include <cstdint>

// FAT32's FSInfo sector.
enum {
    FSI_LEAD = 0,               // (DWORD) 0x41615252
    FSI_STRUC = 484,            // (DWORD) 0x61417272
    FSI_FREE = 488,             // (DWORD) free clusters, 0xFFFFFFFF unknown
    FSI_NEXT = 492,             // (DWORD) where to look for a free one, 0xFFFFFFFF unknown
    FSI_TRAIL = 508,            // (DWORD) 0xAA550000
};

// kind sector offset cluster field value owner why
enum { NCHECKCOLS = 9 };
extern const char *const checkcols[NCHECKCOLS];

// The boot record as read, and what its fields give.
struct bootview {
    const uint8_t *b;
    uint32_t len;               // bytes of the sector
    uint16_t drivesecsize;      // the drive's own sector size (0: not known)
    int lastunread;             // the last sector the record claims cannot be read
    // from the fields (bootderive)
    uint16_t bps, res, rootents, tracksecs, heads;
    uint8_t spc, nfats, media;
    uint32_t total16, total32, total;
    uint32_t fatsecs;           // the FAT size in use: FAT32's 32-bit field, else the word
    // FAT32 (its form: no 16-bit FAT size, no root entries, a 32-bit FAT size)
    int fat32;
    uint16_t extflags, fsver, fsinfo, backup;
    uint32_t rootclust;
    int usable;                 // bps and spc give a layout
    uint32_t rootsecs, sysend, count;
    int fatbits;
};

void bootderive(bootview &v);
// One record per failing rule; the number of them.
int bootrules(const bootview &v);
// FAT32's records beside the boot record, read through diskio: FSInfo's signatures, its
// free count and next free cluster against the surveyed FAT, and the backup boot record
// against sector 0 (boot). One record per fault; the number of them.
int fat32records(const bootview &v, uint8_t *buf);

// A record of the check; cluster 0 and a null text stand for none. The owner by its long
// path, and by its short one last (the same when none is given).
void checkrow(const char *kind, int hasplace, uint32_t sec, uint32_t off, uint32_t cluster, const char *field,
              const char *value, const char *owner, const char *why, const char *shortowner = nullptr);
