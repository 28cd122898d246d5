// FAT access. The program reads the FAT itself, one sector at a time through diskio (the
// sector dispatcher of the logged drive), never through the platform's FAT driver, so
// that the index shows the FAT as it lies on the disk, damaged or not. Only the first
// copy is read; it is decoded into clustmap, one signed 16-bit word per cluster:
//   0 free, 2..maxclust the next cluster, -2 (0xFFFE) bad, -1 (0xFFFF) end of a chain.
// A reserved value 1 is stored as an end of chain (and counted as one).
#pragma once
#include <cstdint>

// Both return the chain count (the -1 entries written), or -1 with the error pending.
// Entries above the highest cluster are never written; entries 0 and 1 stay 0.
int getfat12(uint16_t fatsecs, uint16_t maxclust);
int getfat16(uint16_t fatsecs, uint16_t maxclust);
// Free clusters: DOS's count while "files" is off, else the 0 entries of clustmap.
uint16_t freeclusters();

// The index's policy over the FAT-copy reader (fatcopy.h), shared by the two readers:
// the first unreadable sector or refused value ends the reading.
struct fatread {
    uint16_t m;                 // the highest cluster
    uint16_t eoc;               // the first end-of-chain value; eoc - 1 is the bad mark
    int chains;
    const char *name;           // "getfat12" or "getfat16", for the error
};
// Stores the value v of cluster n in clustmap and counts chains. 0 to go on; -1 with
// "Bad Cluster No." pending for a value that points beyond the highest cluster.
int fatentry(uint32_t n, uint16_t v, void *read);
// A sector that cannot be read: stop, the diskio error pending.
int fatstop(uint32_t sector, int code, void *read);
