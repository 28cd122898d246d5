// FAT access. The program reads the FAT itself, one sector at a time through diskio (the
// sector dispatcher of the logged drive), never through the platform's FAT driver, so
// that the index shows the FAT as it lies on the disk, damaged or not. Only the first
// copy is read; it is decoded into clustmap, one entry per cluster:
//   0 free, 2..maxclust the next cluster, -2 bad, -1 end of a chain
// (FAT12/16: the 16-bit values 0xFFFE and 0xFFFF sign-extended). A reserved value 1 is
// stored as an end of chain (and counted as one).
#pragma once
#include <cstdint>

// The 12-bit reader holds the whole FAT in one buffer, because its entries straddle
// sector boundaries; the 16-bit one needs only one sector, so its memory does not grow
// with the FAT. Both return the chain count (the -1 entries written), or -1 with the error pending.
// Entries above the highest cluster are never written; entries 0 and 1 stay 0.
int getfat12(uint16_t fatsecs, uint16_t maxclust);
int getfat16(uint16_t fatsecs, uint16_t maxclust);
// FAT32's 28-bit entries (the upper four bits ignored), read as the 16-bit ones are: one
// sector at a time, the sectors beyond the highest cluster's entry unread. 0FFFFFF7h is
// bad, 0FFFFFF8h and up end a chain.
int getfat32(uint32_t fatsecs, uint32_t maxclust);
// Free clusters: DOS's count while "files" is off, else the 0 entries of clustmap. On
// FAT12/16 the count is a 16-bit one, as the free-space query's.
uint32_t freeclusters();
