// The drive check: the boot record's rules (bootrules.cpp) and the survey's findings
// (check.cpp), as records of the columns below.
#pragma once
#include <cstdint>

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
