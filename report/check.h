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
    uint16_t bps, res, rootents, fatsecs, tracksecs, heads;
    uint8_t spc, nfats, media;
    uint32_t total16, total32, total;
    int usable;                 // bps and spc give a layout
    uint32_t rootsecs, sysend, count;
    int fatbits;
};

void bootderive(bootview &v);
// One record per failing rule; the number of them.
int bootrules(const bootview &v);
