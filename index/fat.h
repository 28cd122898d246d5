// FAT access. The program reads the FAT itself, one sector at a time through diskio (the
// sector dispatcher of the logged drive), never through the platform's FAT driver, so
// that the index shows the FAT as it lies on the disk, damaged or not. Only the first
// copy is read; it is decoded into clustmap, one signed 16-bit word per cluster:
//   0 free, 2..maxclust the next cluster, -2 (0xFFFE) bad, -1 (0xFFFF) end of a chain.
// A reserved value 1 is stored as an end of chain (and counted as one).
#pragma once
#include <cstdint>

// The 12-bit reader holds the whole FAT in one buffer, because its entries straddle
// sector boundaries; the 16-bit one needs only one sector, so its memory does not grow
// with the FAT. Both return the chain count (the -1 entries written), or -1 with the error pending.
// Entries above the highest cluster are never written; entries 0 and 1 stay 0.
int getfat12(uint16_t fatsecs, uint16_t maxclust);
int getfat16(uint16_t fatsecs, uint16_t maxclust);
// Free clusters: DOS's count while "files" is off, else the 0 entries of clustmap.
uint16_t freeclusters();
